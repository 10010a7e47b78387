#pragma once

#include "platform/Alerts.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace owl {

// A run of card text. Code runs are drawn in the monospaced system font one point smaller, regular
// weight; their spaces and hyphens already carry the no-break characters that keep them on one line.
struct TextPiece {
    std::string text;
    bool code = false;

    bool operator==(const TextPiece&) const = default;
};

enum class TextSize { regular, small };     // the system font size, the small system font size
enum class TextTone { primary, secondary }; // the label colour, the secondary label colour

// A wrapping label.
struct CardText {
    std::vector<TextPiece> pieces;
    TextSize size = TextSize::regular;
    TextTone tone = TextTone::primary;

    bool operator==(const CardText&) const = default;
};

// The check boxes a card may hold; the view reports their state by this name.
enum class SetupBox { cli, login, ssh };

// A check box titled in the system font size and the label colour.
struct CardCheckBox {
    SetupBox box = SetupBox::cli;
    std::vector<TextPiece> title;
    bool checked = false;
    bool enabled = true;

    bool operator==(const CardCheckBox&) const = default;
};

using CardRow = std::variant<CardText, CardCheckBox>;

// One card: the app's icon, a bold title, rows, and a button row with the secondary button (Escape)
// at the leading edge and the default button (Return) at the trailing edge.
struct SetupCard {
    std::string title;
    std::vector<CardRow> rows;
    std::optional<std::string> secondaryButton; // borderless, in the secondary label colour
    std::string defaultButton;

    bool operator==(const SetupCard&) const = default;
};

// The card's measures in points.
namespace SetupLayout {
inline constexpr double width = 460;         // the card, and the window's content width
inline constexpr double initialHeight = 200; // the content height a new window starts with
inline constexpr double insetTop = 20;
inline constexpr double insetBottom = 20;
inline constexpr double insetSide = 24;
inline constexpr double spacing = 12; // between stacked items
inline constexpr double iconSize = 64;
inline constexpr double afterIcon = 14;
inline constexpr double titleSize = 14; // bold system font
inline constexpr double rowWidth = 412;
inline constexpr double beforeButtons = 20; // after the last row, or the title when there is none
inline constexpr double buttonSpacing = 12;
} // namespace SetupLayout

// The setup window on screen. Main thread only.
class SetupView {
public:
    // What the user did; each may be empty.
    struct Events {
        std::function<void()> defaultButton;   // clicked, or Return
        std::function<void()> secondaryButton; // clicked, or Escape while the card has one
        std::function<void()> closed;          // the window is closing, by close() or its close box
        std::function<void()> focused;         // the window became the active one again
    };

    virtual ~SetupView() = default;
    virtual void setEvents(Events events) = 0;

    // Whether the window has been made; it is kept once made, also while closed.
    virtual bool exists() const = 0;
    // Makes the window: titled, closable, neither resizable nor minimisable, content width by
    // initialHeight. False, and no window, where none can be shown.
    virtual bool create(std::string_view title) = 0;
    virtual bool isVisible() const = 0;
    // Replaces the content with card and fits the window to it, its top-left corner kept.
    virtual void setCard(const SetupCard& card) = 0;
    virtual void center() = 0;
    // Shows the window in front of every other, activating the app even while another app is active,
    // and makes it the key window.
    virtual void bringToFront() = 0;
    // Gives the default button the keyboard focus.
    virtual void focusDefaultButton() = 0;
    // The state of box on the current card; false when it has none.
    virtual bool isChecked(SetupBox box) const = 0;
    // Closes (hides) the window; the closed event follows.
    virtual void close() = 0;
    // Shows alert attached to the window without waiting for an answer.
    virtual void showSheet(const Alert& alert) = 0;
};

} // namespace owl
