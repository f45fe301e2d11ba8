#pragma once

// What a counter tells the seller without taking the keyboard: the notice over its screen.
// Header only, for every counter test.

#include <QLabel>
#include <QString>
#include <QWidget>

namespace shop::testing {

// The title of the notice shown over `screen` now, or an empty text.
inline QString shownNotice(const QWidget* screen)
{
    for (const QWidget* notice : screen->findChildren<QWidget*>(QStringLiteral("notice")))
        if (!notice->isHidden()) // shown, whether or not its screen is
            if (const auto* title = notice->findChild<QLabel*>(QStringLiteral("noticeTitle")))
                return title->text();
    return {};
}

// Whether a notice shown over `screen` names `product`, in its title or its text.
inline bool noticeNames(const QWidget* screen, const QString& product)
{
    for (const QWidget* notice : screen->findChildren<QWidget*>(QStringLiteral("notice")))
        if (!notice->isHidden())
            for (const QLabel* label : notice->findChildren<QLabel*>())
                if (label->text().contains(product))
                    return true;
    return false;
}

// Takes every notice off `screen`, so that the next one shown is known to be new.
inline void dismissNotices(QWidget* screen)
{
    qDeleteAll(screen->findChildren<QWidget*>(QStringLiteral("notice")));
}

} // namespace shop::testing
