#pragma once

#include "platform/SetupView.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <map>
#include <memory>

class QCheckBox;
class QPushButton;
class QWidget;

namespace owl {

// The setup window as a Qt widget window: the card laid out with its measures, Return and Escape as
// the buttons' keys, warnings as window-modal message boxes.
class QtSetupView final : public SetupView {
public:
    QtSetupView();
    ~QtSetupView() override;
    QtSetupView(const QtSetupView&) = delete;
    QtSetupView& operator=(const QtSetupView&) = delete;

    void setEvents(Events events) override;
    bool exists() const override;
    bool create(std::string_view title) override;
    bool isVisible() const override;
    void setCard(const SetupCard& card) override;
    void center() override;
    void bringToFront() override;
    void focusDefaultButton() override;
    bool isChecked(SetupBox box) const override;
    void close() override;
    void showSheet(const Alert& alert) override;

    // The window, null until created; for tests and the snapshot renderer.
    QWidget* window() const;
    QPushButton* defaultButton() const { return defaultButton_; }
    QPushButton* secondaryButton() const { return secondaryButton_; }
    QCheckBox* checkBox(SetupBox box) const;

private:
    class Window;
    std::unique_ptr<Window> window_;
    QWidget* card_ = nullptr;
    QPushButton* defaultButton_ = nullptr;
    QPushButton* secondaryButton_ = nullptr;
    std::map<SetupBox, QCheckBox*> boxes_;
    Events events_;
};

// The card's text as Qt rich text: plain pieces in font, code pieces in the monospaced system font one
// pixel smaller, line breaks kept.
QString cardHtml(const std::vector<TextPiece>& pieces, const QFont& font);

} // namespace owl
