#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Counters, histograms and gauges in the Prometheus text format (version 0.0.4). Label values
// are given in the order of the family's label names. Safe to use from many threads.

using MetricLabelValues = std::vector<std::string>;

class MetricFamily
{
public:
    MetricFamily(std::string name, std::string help, std::vector<std::string> labelNames);
    virtual ~MetricFamily() = default;
    MetricFamily(const MetricFamily&) = delete;
    MetricFamily& operator=(const MetricFamily&) = delete;

    // Appends the family's HELP, TYPE and sample lines.
    virtual void Render(std::string& out) const = 0;

protected:
    // name{label="value",...} with extra labels appended (the histogram's le).
    std::string Series(const std::string& name, const MetricLabelValues& values,
                       const std::vector<std::pair<std::string, std::string>>& extra = {}) const;
    void Header(std::string& out, const char* type) const;

    const std::string m_name;
    const std::string m_help;
    const std::vector<std::string> m_labelNames;
};

class CounterFamily : public MetricFamily
{
public:
    using MetricFamily::MetricFamily;
    void Add(const MetricLabelValues& values, double amount = 1);
    double Value(const MetricLabelValues& values) const;
    void Render(std::string& out) const override;

private:
    mutable std::mutex m_mutex;
    std::map<MetricLabelValues, double> m_values;
};

class HistogramFamily : public MetricFamily
{
public:
    // bounds: the buckets' upper bounds, ascending; +Inf is added.
    HistogramFamily(std::string name, std::string help, std::vector<std::string> labelNames,
                    std::vector<double> bounds);
    void Observe(const MetricLabelValues& values, double value);
    void Render(std::string& out) const override;

private:
    struct Buckets
    {
        std::vector<uint64_t> counts; // per bucket, not cumulative; last is +Inf
        double sum = 0;
        uint64_t count = 0;
    };
    const std::vector<double> m_bounds;
    mutable std::mutex m_mutex;
    std::map<MetricLabelValues, Buckets> m_series;
};

// Values read when the metrics are rendered (pool use, chat members).
class GaugeFamily : public MetricFamily
{
public:
    using Sample = std::pair<MetricLabelValues, double>;
    GaugeFamily(std::string name, std::string help, std::vector<std::string> labelNames,
                std::function<std::vector<Sample>()> read);
    void Render(std::string& out) const override;

private:
    std::function<std::vector<Sample>()> m_read;
};

class MetricsRegistry
{
public:
    CounterFamily& Counter(std::string name, std::string help, std::vector<std::string> labelNames = {});
    HistogramFamily& Histogram(std::string name, std::string help, std::vector<std::string> labelNames,
                               std::vector<double> bounds);
    void Gauge(std::string name, std::string help, std::vector<std::string> labelNames,
               std::function<std::vector<GaugeFamily::Sample>()> read);

    // Every family, in the order they were made.
    std::string Text() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<MetricFamily>> m_families;
};

// A number as Prometheus writes it: integers without a fraction, +Inf, NaN.
std::string MetricNumber(double value);
