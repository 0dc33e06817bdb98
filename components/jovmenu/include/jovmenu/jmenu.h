// The owner-drawn menu: a pop-up menu with a bitmap strip along its left edge, items with an
// icon and a text, and separators; a chosen item hands its command id to the owner.
#pragma once

#include <QColor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <cstdint>

namespace jovmenu {

// One item as the owner describes it before inserting it.
class JMenuItemData {
  public:
    JMenuItemData() = default;

    void SetItemIcon(const QIcon& icon) { icon_ = icon; }
    void SetItemText(const QString& text) { text_ = text; }
    // (The menu library's own spelling.) Non-zero makes the item a separator.
    void SetSeperator(int separator) { separator_ = separator != 0; }

    const QIcon& icon() const { return icon_; }
    const QString& text() const { return text_; }
    bool isSeparator() const { return separator_; }

  private:
    QIcon icon_;
    QString text_;
    bool separator_ = false;
};

class JMenu : public QMenu {
    Q_OBJECT

  public:
    explicit JMenu(QWidget* parent = nullptr);

    // How many items the menu will hold; insertions beyond it are refused. 0: no limit.
    void SetTotalItems(int total) { totalItems_ = total; }
    // The strip along the left edge: the bitmap sits at the strip's bottom, drawn in the
    // bitmap dimension; the rest of the strip is filled with the extension colour.
    void SetMenuBitmap(const QPixmap& bitmap);
    void SetBitmapDimension(QSize size);
    void SetExtensionColor(uint32_t colorref);  // 0x00BBGGRR

    // Flag 1 appends the item after the others, flag 0 puts it first. Separators carry their
    // command id too but can never be chosen. False when the menu is full.
    bool InsertOwnerDrawnMenuItem(int commandId, const JMenuItemData& item, int flag);

    // Shows the menu at `globalPos` (its right edge there with Qt::AlignRight) and waits for
    // the user; returns the chosen command id, or 0 when the menu closed without a choice.
    int TrackPopup(const QPoint& globalPos, Qt::Alignment alignment = Qt::AlignLeft);

    int stripWidth() const { return dimension_.width(); }
    QColor extensionColor() const { return extension_; }

  signals:
    // The owner's command: sent once for the chosen item.
    void commandChosen(int commandId);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void updateStrip();

    int totalItems_ = 0;
    QPixmap bitmap_;
    QSize dimension_;
    QColor extension_{0x0A, 0x0A, 0x0A};
};

}  // namespace jovmenu
