#pragma once

class QVBoxLayout;
class QWidget;

namespace shop {

// A scroll area without a frame, added to `outer` with all the height it can take, holding
// `body`; the column returned lays a screen's pieces on the body, one under the other.
QVBoxLayout* scrollingColumn(QVBoxLayout* outer, QWidget* body);

} // namespace shop
