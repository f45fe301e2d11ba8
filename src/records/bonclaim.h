#pragma once

#include <QtGlobal>

#include <functional>

class QObject;

namespace shop {

// Two tills draw their bons from their own clocks: in one second they draw the same one. Before
// a purchase's first write, its till claims the bon on the shop server (bon.php), which holds
// each bon for one till; told that another till holds it (409), the till draws its next bon and
// claims again. A server without claims (an older one: 404) leaves the bon as drawn, as does
// a claim without an answer (the server then holds it for this till, or for none).
//
// `done` gets the seed claimed, or 0 when every try was refused; it never runs once `context`
// is gone.
void claimBon(qint64 seed, QObject* context, std::function<void(qint64 seed)> done);

// How many claims one purchase tries before it gives up.
inline constexpr int kBonClaimTries = 30;

} // namespace shop
