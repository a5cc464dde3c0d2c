/*
 * Keeps the full text in QLabel and paints only an elided copy, recomputed on each paint from the
 * current contents width; the ignored horizontal size policy and zero minimum width let layouts
 * shrink the label below its text's width.
 */
#include "editor/ElidedLabel.h"

#include <QPainter>

TElidedLabel::TElidedLabel(QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), FMode(mode) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize TElidedLabel::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}

QString TElidedLabel::ShownText() const {
    return fontMetrics().elidedText(text(), FMode, contentsRect().width());
}

void TElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, ShownText());
}
