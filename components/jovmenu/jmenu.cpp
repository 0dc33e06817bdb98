// The owner-drawn menu: Qt's menu for items, keyboard and mouse, with the side strip painted
// into a left margin and command ids carried by the actions.
#include "jovmenu/jmenu.h"

#include <QAction>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "paintkit/draw_if.h"

namespace jovmenu {

JMenu::JMenu(QWidget* parent) : QMenu(parent) {
    connect(this, &QMenu::triggered, this, [this](QAction* action) {
        if (!action->isSeparator()) {
            emit commandChosen(action->data().toInt());
        }
    });
}

void JMenu::SetMenuBitmap(const QPixmap& bitmap) {
    bitmap_ = bitmap;
    if (!dimension_.isValid() || dimension_.isEmpty()) {
        dimension_ = bitmap.size();
    }
    updateStrip();
}

void JMenu::SetBitmapDimension(QSize size) {
    dimension_ = size;
    updateStrip();
}

void JMenu::SetExtensionColor(uint32_t colorref) {
    extension_ = paintkit::colorFromColorref(colorref);
    update();
}

void JMenu::updateStrip() {
    setContentsMargins(stripWidth(), 0, 0, 0);
    update();
}

bool JMenu::InsertOwnerDrawnMenuItem(int commandId, const JMenuItemData& item, int flag) {
    if (totalItems_ > 0 && actions().size() >= totalItems_) {
        return false;
    }
    auto* action = new QAction(this);  // owned by the menu
    if (item.isSeparator()) {
        action->setSeparator(true);
    } else {
        action->setIcon(item.icon());
        action->setText(item.text());
    }
    action->setData(commandId);
    const QList<QAction*> existing = actions();
    if (flag == 0 && !existing.isEmpty()) {
        insertAction(existing.front(), action);
    } else {
        addAction(action);
    }
    return true;
}

int JMenu::TrackPopup(const QPoint& globalPos, Qt::Alignment alignment) {
    QPoint at = globalPos;
    if (alignment & Qt::AlignRight) {
        at.rx() -= sizeHint().width();
    }
    QAction* chosen = exec(at);
    return chosen != nullptr && !chosen->isSeparator() ? chosen->data().toInt() : 0;
}

void JMenu::mouseReleaseEvent(QMouseEvent* event) {
    // A separator is no choice: a click on one leaves the menu open.
    const QAction* under = actionAt(event->position().toPoint());
    if (under != nullptr && under->isSeparator()) {
        event->accept();
        return;
    }
    QMenu::mouseReleaseEvent(event);
}

void JMenu::paintEvent(QPaintEvent* event) {
    QMenu::paintEvent(event);
    if (stripWidth() <= 0) {
        return;
    }
    QPainter painter(this);
    const QRect strip(0, 0, stripWidth(), height());
    painter.fillRect(strip, extension_);
    if (!bitmap_.isNull()) {
        // The bitmap keeps its dimension and sits at the bottom; taller menus show the
        // extension colour above it, shorter ones cut its top.
        const QRect target(0, height() - dimension_.height(), dimension_.width(),
                           dimension_.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, bitmap_);
    }
}

}  // namespace jovmenu
