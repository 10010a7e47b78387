#pragma once

#include "platform/SetupView.h"

#include <map>
#include <vector>

namespace owl::test {

// A setup window in memory: keeps the card it was given, lets a test tick boxes and press keys, and
// records every call.
class FakeSetupView final : public SetupView {
public:
    void setEvents(Events e) override { events = std::move(e); }
    bool exists() const override { return created; }
    bool create(std::string_view t) override {
        calls.push_back("create");
        if (!canCreate) {
            return false;
        }
        created = true;
        title = t;
        return true;
    }
    bool isVisible() const override { return visible; }
    void setCard(const SetupCard& c) override {
        calls.push_back("setCard");
        card = c;
        boxes.clear();
        for (const auto& row : card.rows) {
            if (const auto* box = std::get_if<CardCheckBox>(&row)) {
                boxes[box->box] = box->checked;
            }
        }
    }
    void center() override { calls.push_back("center"); }
    void bringToFront() override {
        calls.push_back("bringToFront");
        visible = true;
    }
    void focusDefaultButton() override { calls.push_back("focusDefaultButton"); }
    bool isChecked(SetupBox box) const override {
        auto found = boxes.find(box);
        return found != boxes.end() && found->second;
    }
    void close() override {
        calls.push_back("close");
        if (events.closed) {
            events.closed();
        }
        visible = false;
    }
    void showSheet(const Alert& alert) override { sheets.push_back(alert); }

    // What a user does.
    void pressReturn() {
        if (events.defaultButton) {
            events.defaultButton();
        }
    }
    void pressEscape() {
        if (card.secondaryButton && events.secondaryButton) {
            events.secondaryButton();
        }
    }
    void clickCloseBox() { close(); }
    // The user comes back to the window from another one.
    void activate() {
        if (events.focused) {
            events.focused();
        }
    }
    // Ticks or clears box, as a click would; a disabled box stays as it is.
    void setBox(SetupBox box, bool on) {
        for (const auto& row : card.rows) {
            if (const auto* b = std::get_if<CardCheckBox>(&row); b && b->box == box && b->enabled) {
                boxes[box] = on;
            }
        }
    }
    // The box row of the current card, if it has one.
    const CardCheckBox* box(SetupBox which) const {
        for (const auto& row : card.rows) {
            if (const auto* b = std::get_if<CardCheckBox>(&row); b && b->box == which) {
                return b;
            }
        }
        return nullptr;
    }

    Events events;
    bool canCreate = true;
    bool created = false;
    bool visible = false;
    std::string title;
    SetupCard card;
    std::map<SetupBox, bool> boxes;
    std::vector<std::string> calls;
    std::vector<Alert> sheets;
};

} // namespace owl::test
