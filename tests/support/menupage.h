#pragma once

// The pages a person reaches from the home's side menu. Header only: it needs the shell
// library, which every walk test links.

#include "shell/myhomepage.h"
#include "shell/sidemenu.h"

#include <QString>
#include <QTest>

namespace shop::testing {

// Picks the side menu's entry `item`, as a person does, and waits for the page it shows: the
// home's first child of type Page (named `name`, when given) that is visible. Null when none
// shows.
template <typename Page> Page* pageFromMenu(MyHomePage* home, int item, const QString& name = {})
{
    home->sideMenu()->select(item);
    Page* page = nullptr;
    if (!QTest::qWaitFor(
            [&] { return (page = home->findChild<Page*>(name)) && page->isVisible(); }))
        return nullptr;
    return page;
}

} // namespace shop::testing
