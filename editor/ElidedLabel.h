#pragma once
// A one-line label that shortens a text too long for it with an ellipsis: in the middle by
// default, so both the start and the file name of a long path stay visible, or at its end.
// text() keeps the full text; ShownText() is what the label shows at its present width.
#include <QLabel>

class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideMiddle);
    QSize minimumSizeHint() const override;
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode FMode;
};
