#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A small bar chart as inline SVG, drawn on the server so the page needs no script: one bar per
// slice (values below 0 are gaps: nothing was measured), the largest value at the top, the first
// and last labels under the bars, each bar's label and value as its tooltip.
std::string BarChart(const std::string& caption, const std::vector<int64_t>& values,
                     const std::vector<std::string>& labels);
