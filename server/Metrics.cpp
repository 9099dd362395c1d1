/*
 * Builds Prometheus text exposition from three kinds of metric family held by a registry. Counters
 * and histograms keep their samples in maps keyed by label values, guarded by a mutex in each
 * family, and render in map order. Gauges store nothing and call their read function at render
 * time. MetricsRegistry owns each family through a unique_ptr in a vector, so the references it
 * returns stay valid as the vector grows. Text locks the registry and appends every family's HELP,
 * TYPE and sample lines in creation order.
 */
#include "server/Metrics.h"

#include <charconv>
#include <cmath>

namespace {
// Label values may hold anything and are escaped as the format asks: backslash, line feed and,
// inside quotes, the double quote. Help texts take the first two only.
std::string Escape(const std::string& text, bool quoted)
{
    std::string escaped;
    for (char c : text) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '"' && quoted)
            escaped += "\\\"";
        else
            escaped += c;
    }
    return escaped;
}
} // namespace

std::string MetricNumber(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "+Inf" : "-Inf";
    // NaN and the infinities are handled first because to_chars would write "nan" or "inf".
    // Shortest round-trip output fits in 32 characters and gives 1.0 as "1", 0.25 as "0.25" and
    // 1e21 as "1e+21".
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

MetricFamily::MetricFamily(std::string name, std::string help, std::vector<std::string> labelNames)
    : m_name(std::move(name)), m_help(std::move(help)), m_labelNames(std::move(labelNames))
{}

std::string MetricFamily::Series(const std::string& name, const MetricLabelValues& values,
                                 const std::vector<std::pair<std::string, std::string>>& extra) const
{
    std::vector<std::pair<std::string, std::string>> labels;
    // Names and values are paired up to the shorter list: with names {site,kind} and values {"a"}
    // the result is {site="a"}, and values beyond the names are dropped.
    for (size_t i = 0; i < m_labelNames.size() && i < values.size(); ++i)
        labels.emplace_back(m_labelNames[i], values[i]);
    labels.insert(labels.end(), extra.begin(), extra.end());
    std::string series = name;
    // With no labels the series is the bare name, as in "x 3" rather than "x{} 3".
    if (!labels.empty()) {
        series += '{';
        for (size_t i = 0; i < labels.size(); ++i) {
            if (i > 0)
                series += ',';
            series += labels[i].first + "=\"" + Escape(labels[i].second, true) + "\"";
        }
        series += '}';
    }
    return series;
}

void MetricFamily::Header(std::string& out, const char* type) const
{
    // The help text is not inside quotes, so a double quote in it is left as it is.
    out += "# HELP " + m_name + " " + Escape(m_help, false) + "\n";
    out += "# TYPE " + m_name + " " + type + "\n";
}

void CounterFamily::Add(const MetricLabelValues& values, double amount)
{
    std::lock_guard lock(m_mutex);
    // A label set not seen before starts at 0 through operator[], so the first Add creates the
    // series.
    m_values[values] += amount;
}

double CounterFamily::Value(const MetricLabelValues& values) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_values.find(values);
    // find rather than operator[], so asking for an unseen label set returns 0 without creating a
    // series that Render would then print.
    return found == m_values.end() ? 0 : found->second;
}

void CounterFamily::Render(std::string& out) const
{
    // Header reads only const members, so it runs before the lock is taken.
    Header(out, "counter");
    std::lock_guard lock(m_mutex);
    // A family without labels shows 0 before its first event, so a rate can be taken at once.
    if (m_values.empty() && m_labelNames.empty())
        out += m_name + " 0\n";
    for (const auto& [values, value] : m_values)
        out += Series(m_name, values) + " " + MetricNumber(value) + "\n";
}

HistogramFamily::HistogramFamily(std::string name, std::string help, std::vector<std::string> labelNames,
                                 std::vector<double> bounds)
    : MetricFamily(std::move(name), std::move(help), std::move(labelNames)), m_bounds(std::move(bounds))
{}

void HistogramFamily::Observe(const MetricLabelValues& values, double value)
{
    // The bucket is the first bound not below value, so a value equal to a bound lands in that
    // bound's bucket. With bounds {0.1, 1}: 0.5 and 1 go to bucket 1, and 5 goes to bucket 2, the
    // +Inf slot. m_bounds is const, so this search needs no lock.
    size_t bucket = 0;
    while (bucket < m_bounds.size() && value > m_bounds[bucket])
        ++bucket;
    std::lock_guard lock(m_mutex);
    Buckets& series = m_series[values];
    // The first observation of a label set sizes its counts to one slot per bound plus the +Inf
    // slot.
    if (series.counts.empty())
        series.counts.resize(m_bounds.size() + 1);
    ++series.counts[bucket];
    series.sum += value;
    ++series.count;
}

void HistogramFamily::Render(std::string& out) const
{
    Header(out, "histogram");
    std::lock_guard lock(m_mutex);
    for (const auto& [values, series] : m_series) {
        // Stored counts are per bucket, so they are summed here: counts {2,1,0} render as le 0.1 →
        // 2, le 1 → 3 and +Inf → 3, and the last always equals count.
        uint64_t cumulative = 0;
        for (size_t i = 0; i <= m_bounds.size(); ++i) {
            cumulative += series.counts[i];
            const std::string bound = i < m_bounds.size() ? MetricNumber(m_bounds[i]) : "+Inf";
            out += Series(m_name + "_bucket", values, {{"le", bound}}) + " " + std::to_string(cumulative) + "\n";
        }
        out += Series(m_name + "_sum", values) + " " + MetricNumber(series.sum) + "\n";
        out += Series(m_name + "_count", values) + " " + std::to_string(series.count) + "\n";
    }
}

GaugeFamily::GaugeFamily(std::string name, std::string help, std::vector<std::string> labelNames,
                         std::function<std::vector<Sample>()> read)
    : MetricFamily(std::move(name), std::move(help), std::move(labelNames)), m_read(std::move(read))
{}

void GaugeFamily::Render(std::string& out) const
{
    Header(out, "gauge");
    // m_read runs while Text holds the registry's mutex, which is not recursive, so a read
    // function must not call back into the same registry.
    for (const auto& [values, value] : m_read())
        out += Series(m_name, values) + " " + MetricNumber(value) + "\n";
}

CounterFamily& MetricsRegistry::Counter(std::string name, std::string help, std::vector<std::string> labelNames)
{
    // The family is built and its reference taken before the lock; moving the unique_ptr into the
    // vector leaves the object at the same address.
    auto family = std::make_unique<CounterFamily>(std::move(name), std::move(help), std::move(labelNames));
    CounterFamily& made = *family;
    std::lock_guard lock(m_mutex);
    m_families.push_back(std::move(family));
    return made;
}

HistogramFamily& MetricsRegistry::Histogram(std::string name, std::string help, std::vector<std::string> labelNames,
                                            std::vector<double> bounds)
{
    auto family =
        std::make_unique<HistogramFamily>(std::move(name), std::move(help), std::move(labelNames), std::move(bounds));
    HistogramFamily& made = *family;
    std::lock_guard lock(m_mutex);
    m_families.push_back(std::move(family));
    return made;
}

void MetricsRegistry::Gauge(std::string name, std::string help, std::vector<std::string> labelNames,
                            std::function<std::vector<GaugeFamily::Sample>()> read)
{
    // No reference is returned, so a gauge family is reached only through Text.
    std::lock_guard lock(m_mutex);
    m_families.push_back(
        std::make_unique<GaugeFamily>(std::move(name), std::move(help), std::move(labelNames), std::move(read)));
}

std::string MetricsRegistry::Text() const
{
    std::string out;
    // The registry lock is held for the whole render, and counter and histogram families also take
    // their own mutex, so each family's lines come from a single moment.
    std::lock_guard lock(m_mutex);
    for (const auto& family : m_families)
        family->Render(out);
    return out;
}
