#pragma once
// A one-line label that shortens a long text with an ellipsis in the middle, so both the start
// and the file name of a long path stay visible. text() keeps the full text.
#include <QLabel>

class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
