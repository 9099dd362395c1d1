/*
 * Draws a fixed-size SVG bar chart: a baseline, the peak and zero as scale marks, one bar per
 * value scaled against the peak, and the first and last labels underneath. The bars share the plot
 * width equally, each bar taking the middle 80 percent of its slot.
 */
#include "server/console/BarChart.h"

#include "server/console/ConsoleHtml.h"

#include <algorithm>

namespace {
constexpr int Width = 480;
constexpr int Height = 140;
constexpr int Left = 36;   // room for the top value
constexpr int Bottom = 18; // room for the labels
constexpr int Top = 8;
} // namespace

std::string BarChart(const std::string& caption, const std::vector<int64_t>& values,
                     const std::vector<std::string>& labels)
{
    // The peak is at least 1, so an empty or all-zero series still divides by a nonzero value and
    // draws zero-height bars.
    const int64_t peak = std::max<int64_t>(values.empty() ? 0 : *std::max_element(values.begin(), values.end()), 1);
    const int plotWidth = Width - Left - 4;
    // The plot is 114 units high (140 - 8 - 18) and 440 wide (480 - 36 - 4).
    const int plotHeight = Height - Top - Bottom;
    // With 24 values, each slot is 440 / 24, about 18.3 units wide.
    const double slot =
        values.empty() ? plotWidth : static_cast<double>(plotWidth) / static_cast<double>(values.size());
    std::string svg = "<figure class=\"chart\"><figcaption>" + Html(caption) + "</figcaption><svg viewBox=\"0 0 " +
                      std::to_string(Width) + " " + std::to_string(Height) + "\" width=\"" + std::to_string(Width) +
                      "\" height=\"" + std::to_string(Height) + "\" role=\"img\" aria-label=\"" + Html(caption) + "\">";
    svg += "<line class=\"axis\" x1=\"" + std::to_string(Left) + "\" y1=\"" + std::to_string(Top + plotHeight) +
           "\" x2=\"" + std::to_string(Width - 4) + "\" y2=\"" + std::to_string(Top + plotHeight) + "\"/>";
    svg += "<text class=\"scale\" x=\"" + std::to_string(Left - 4) + "\" y=\"" + std::to_string(Top + 8) +
           "\" text-anchor=\"end\">" + std::to_string(peak) + "</text>";
    svg += "<text class=\"scale\" x=\"" + std::to_string(Left - 4) + "\" y=\"" + std::to_string(Top + plotHeight) +
           "\" text-anchor=\"end\">0</text>";
    // A skipped negative value leaves its slot empty, so the bars after it keep their places.
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string label = i < labels.size() ? labels[i] : std::string();
        if (values[i] < 0)
            continue;
        // Heights truncate: with a peak of 50 and a value of 10, 10 * 114 / 50 = 22.8 gives 22.
        const int barHeight = static_cast<int>(static_cast<double>(values[i]) * plotHeight / static_cast<double>(peak));
        // Bars start a tenth of the way into their slot: at i 2 with slot 20, x is 36 + 40 + 2 =
        // 78.
        const double x = Left + slot * static_cast<double>(i) + slot * 0.1;
        // The width is 80 percent of the slot but never below 1, so long series still show; the
        // tooltip reads label: value.
        svg += "<rect class=\"bar\" x=\"" + std::to_string(static_cast<int>(x)) + "\" y=\"" +
               std::to_string(Top + plotHeight - barHeight) + "\" width=\"" +
               std::to_string(std::max(1, static_cast<int>(slot * 0.8))) + "\" height=\"" + std::to_string(barHeight) +
               "\"><title>" + Html(label) + ": " + std::to_string(values[i]) + "</title></rect>";
    }
    // The end labels are the first and last labels given, whatever the number of values; a value
    // without a label gets an empty one in its tooltip.
    if (!labels.empty()) {
        svg += "<text class=\"scale\" x=\"" + std::to_string(Left) + "\" y=\"" + std::to_string(Height - 4) + "\">" +
               Html(labels.front()) + "</text>";
        svg += "<text class=\"scale\" x=\"" + std::to_string(Width - 4) + "\" y=\"" + std::to_string(Height - 4) +
               "\" text-anchor=\"end\">" + Html(labels.back()) + "</text>";
    }
    svg += "</svg></figure>\n";
    return svg;
}
