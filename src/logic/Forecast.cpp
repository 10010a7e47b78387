/*
 * Merges a battery reading, the controller's values and a time estimate into one snapshot, then
 * words it for the menu. The reading alone decides whether there is a forecast; the other sources
 * only fill in fields.
 */
#include "logic/Forecast.h"

#include "logic/Durations.h"

namespace owl {

std::optional<Forecast> makeForecast(const std::optional<BatteryReading>& battery,
                                     const std::optional<Power::SmartBattery>& smart,
                                     const std::function<double()>& estimate) {
    if (!battery)
        return std::nullopt;
    Forecast forecast;
    forecast.percent = battery->percent;
    forecast.onBattery = battery->onBattery;
    forecast.charging = smart && smart->charging == true;
    // An empty std::function throws when called, so it is tested first.
    if (battery->onBattery && estimate)
        forecast.minutesLeft = minutesFromEstimate(estimate());
    if (smart) {
        forecast.watts = dischargeWatts(smart->amperage, smart->voltage);
        forecast.temperatureC = smart->temperatureC;
    }
    return forecast;
}

std::optional<std::string> forecastLine(const std::optional<Forecast>& forecast) {
    if (!forecast)
        return std::nullopt;
    const std::string percent = std::to_string(forecast->percent);
    if (!forecast->onBattery)
        return "On power, " + percent + "% battery";
    if (!forecast->minutesLeft)
        return percent + "% battery";
    // Minutes go back to seconds for shortDuration: 125 becomes 7500 and reads "2h 5m".
    return percent + "% battery, about " + shortDuration(static_cast<double>(*forecast->minutesLeft) * 60.0) +
           " at this rate";
}

} // namespace owl
