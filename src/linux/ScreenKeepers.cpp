/*
 * Asks a list of ways one after another to keep the screen on, until one takes, while the ways
 * alongside are all asked at once. keepOn starts or undoes this; tryFrom asks one way, and
 * answered records it as the holder or moves on to the next. A lost hold is noticed only in
 * keepingOn, so that has to be called regularly.
 */
#include "linux/ScreenKeepers.h"

#include "system/Log.h"

#include <algorithm>

namespace owl {

ScreenKeepers::ScreenKeepers(std::vector<ScreenWay*> ways, std::vector<ScreenWay*> alongside)
    : ways_(std::move(ways)), alongside_(std::move(alongside)) {}

ScreenKeepers::~ScreenKeepers() {
    keepOn(false);
}

bool ScreenKeepers::keepOn(bool on) {
    // Repeating a request asks nobody again: once every way has refused, only keepOn(false) and
    // then keepOn(true) starts over.
    if (on == wanted_) {
        return !on || asking_ || holding_;
    }
    wanted_ = on;
    if (!on) {
        const bool held = holding_.has_value();
        for (const auto index : {asking_, holding_}) {
            if (index) {
                ways_[*index]->release();
            }
        }
        asking_.reset();
        holding_.reset();
        for (ScreenWay* way : alongside_) {
            way->release();
        }
        if (held) {
            log("screen: no longer kept on");
        }
        return true;
    }
    refusals_.clear();
    for (ScreenWay* way : alongside_) {
        way->take([way](bool took, const std::string& why) {
            log(took ? "screen: also kept on through " + way->name()
                     : "screen: " + way->name() + " could not help (" + why + ")");
        });
    }
    tryFrom(0);
    return asking_ || holding_;
}

bool ScreenKeepers::keepingOn() const {
    if (holding_ && !ways_[*holding_]->holding()) {
        refusals_ = {ways_[*holding_]->name() + ": lost its hold"};
        const std::size_t next = *holding_ + 1;
        // Cleared before tryFrom, whose way may answer at once and set holding_ anew.
        holding_.reset();
        tryFrom(next);
    }
    return holding_.has_value() ||
           std::any_of(alongside_.begin(), alongside_.end(), [](ScreenWay* way) { return way->holding(); });
}

void ScreenKeepers::tryFrom(std::size_t index) const {
    if (index >= ways_.size()) {
        std::string reasons;
        for (const std::string& refusal : refusals_) {
            reasons += (reasons.empty() ? "" : "; ") + refusal;
        }
        log("screen: couldn't keep the screen on (" + (reasons.empty() ? "no way to ask" : reasons) +
            "), it may dim and turn off");
        return;
    }
    // Set before take, which may answer before it returns; answered would drop that answer if
    // asking_ did not match yet.
    asking_ = index;
    ways_[index]->take([this, index](bool took, const std::string& why) { answered(index, took, why); });
}

void ScreenKeepers::answered(std::size_t index, bool took, const std::string& why) const {
    // Drops an answer that comes after switching off or from a way no longer being asked.
    if (!wanted_ || asking_ != index) {
        return;
    }
    asking_.reset();
    if (took) {
        holding_ = index;
        log("screen: kept on while awake through " + ways_[index]->name());
        return;
    }
    refusals_.push_back(ways_[index]->name() + ": " + why);
    tryFrom(index + 1);
}

} // namespace owl
