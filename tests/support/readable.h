/*
 * Lists the visible texts under a widget whose font comes out smaller than a given pixel size,
 * each with its widget's name, so a test can expect an empty list.
 */
#pragma once

#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTableWidget>
#include <QWidget>

namespace TestSupport {

// The texts on a hall screen smaller than `minPixels` (labels, boxes, table
// cells and headings on show), as "name «text» Npx".
inline QStringList smallText(QWidget *screen, int minPixels)
{
    QStringList small;
    auto check = [&](const QString &name, const QString &text, const QFont &font) {
        // QFontInfo reports the pixel size of the font really used, also for a font set in points,
        // where QFont::pixelSize() is -1.
        const int pixels = QFontInfo(font).pixelSize();
        // Strict: with a limit of 14 a 14px text passes and a 13px one is listed.
        if (!text.isEmpty() && pixels < minPixels)
            small << QStringLiteral("%1 «%2» %3px").arg(name, text).arg(pixels);
    };
    for (QWidget *w : screen->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        if (const auto *label = qobject_cast<QLabel *>(w))
            check(w->objectName(), label->text(), w->font());
        else if (const auto *edit = qobject_cast<QLineEdit *>(w))
            check(w->objectName(), edit->text(), w->font());
        else if (const auto *table = qobject_cast<QTableWidget *>(w)) {
            for (int c = 0; c < table->columnCount(); ++c) {
                // A column without a heading item gives null. A heading font with no pixel size of
                // its own is replaced by the header view's font.
                if (const QTableWidgetItem *h = table->horizontalHeaderItem(c);
                    h && table->horizontalHeader()->isVisible())
                    check(w->objectName() + QStringLiteral(" heading"), h->text(),
                          h->font().pixelSize() > 0 ? h->font() : table->horizontalHeader()->font());
                for (int r = 0; r < table->rowCount(); ++r)
                    if (const QTableWidgetItem *item = table->item(r, c))
                        check(w->objectName(), item->text(), item->font());
            }
        }
    }
    return small;
}

} // namespace TestSupport
