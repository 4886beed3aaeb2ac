// How well the positioning engine places a device that really moved: a
// public BLE walk replayed with LKWalkthroughRun, each position scored
// against the true position recorded at the same moment. The engine sees only
// what a phone would have (readings, compass, no steps). Beside the engine's
// rows: a ten-line baseline scored the same way, the error after each stage
// of the pipeline (readings, distance model, locator, smoother, filters, the
// kit's beacon location provider), checks of the units at every boundary,
// and a site survey of per-anchor RSSI offsets, cross-validated over five
// time blocks of the walk.
//
// Input: the "BLE RSS dataset for fingerprinting radio map calibration"
// (M. Kolakowski, Warsaw University of Technology, doi 10.5281/zenodo.5457591,
// CC BY 4.0): a flat of about 9 m x 7 m with six anchors and a robot run of
// about six minutes whose position was tracked by LiDAR. The folder holds
// anchors.csv (id,x,y,z), layout.csv (x,y outline) and test_robot_df.csv
// (index, ts in ns, x, heading in radians, y, rssi_1 ... rssi_6 in dBm, empty
// when not heard; about 3 rows a second).
//
// Usage: AccuracyBenchmark [data folder] [--picture file.png] [--tune]
// The folder is the argument, else $ORVANE_BENCH_DATA, else
// ../shared/data/ble-rss-calib2021 beside the repository. Without the data
// the program says so and exits with status 0. --tune sweeps configuration
// fields one at a time, scored on the tuning blocks of the walk only.

#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Location/OVAccelerationRecorder.h"
#include "Classes/Location/OVBeaconEngineConfiguration.h"
#include "Classes/Location/OVBeaconRecorder.h"
#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKLocator.h"
#include "EmbeddedLibs/DuzadoveZev/LKMap.h"
#include "EmbeddedLibs/DuzadoveZev/LKRSSIModel.h"
#include "EmbeddedLibs/DuzadoveZev/LKRandom.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Location/Environment.h"
#include "Platform/Motion/Environment.h"
#include "Samples/EditorService/LoopbackHTTPServer.h"
#include "Samples/ProviderWalk/ProviderWalk.h"
#include "Samples/WalkSimulator/WalkPicture.h"
#include "Samples/WalkSimulator/WalkReplay.h"
#include "Samples/WalkSimulator/WalkSimulator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <unistd.h>

using namespace samples;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMapKey = 1;
constexpr int kSeeds = 10;
constexpr int kProviderSeeds = 3;
constexpr int kBlocks = 5; // time blocks of the walk: survey folds, tuning and scoring parts
// The first row's time on the logs' clock. The rows lie 1/3 s apart, so each
// second that the replay asks for falls 1 ms after every third row slot.
constexpr double kClockOrigin = 999.999;
constexpr double kRowTolerance = 0.05;    // s: a row this close to a replayed second was recorded at it
constexpr double kMotionRate = 20;        // synthesised device-motion samples per second
constexpr double kMovingSpeed = 0.05;     // m/s: faster than this between two rows counts as walking
constexpr double kStepFrequency = 1.8;    // Hz of the synthesised steps
constexpr double kStepAcceleration = 0.2; // g
constexpr int kBaselineAnchors = 3;       // the baseline's loudest anchors
// s: the provider's 1.05 s cycle timer fires at the next 20 Hz motion step.
constexpr double kLongestProviderCycle = 1.05 + 1 / kMotionRate;
// Where the engine's RSSI-to-distance parabola has its lowest point.
constexpr double kModelVertexRSSI = -53;
// The engine's weakest level at which a beacon beyond the strongest three
// still weighs in on the particles.
constexpr double kParticleWeakRSSI = -75;

using Table = std::vector<std::vector<std::string>>;

std::vector<std::string> splitLine(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, ',')) fields.push_back(field);
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    for (std::string& f : fields)
        if (!f.empty() && f.back() == '\r') f.pop_back();
    return fields;
}

// The header row and the data rows of a CSV file; false when it cannot be read.
bool readCSV(const std::filesystem::path& path, std::vector<std::string>& header, Table& rows) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    if (!std::getline(in, line)) return false;
    header = splitLine(line);
    while (std::getline(in, line))
        if (!line.empty()) rows.push_back(splitLine(line));
    return true;
}

int column(const std::vector<std::string>& header, const std::string& name) {
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i] == name) return static_cast<int>(i);
    return -1;
}

bool number(const std::vector<std::string>& row, int index, double* value) {
    if (index < 0 || static_cast<std::size_t>(index) >= row.size() || row[index].empty()) return false;
    char* end = nullptr;
    *value = std::strtod(row[index].c_str(), &end);
    return end && *end == '\0' && std::isfinite(*value);
}

double angleDifference(double a, double b) { return std::remainder(a - b, 2 * kPi); }

struct Row {
    double time; // seconds since the first row
    LKPoint point;
    double heading; // radians, as recorded
    double rssi[6];
    bool heard[6];
};

struct Dataset {
    std::vector<FloorBeacon> anchors;
    std::vector<LKPoint> outline;
    double maxX = 0, maxY = 0;
    std::vector<Row> rows;
};

bool load(const std::filesystem::path& folder, Dataset& data, std::string& problem) {
    std::vector<std::string> header;
    Table rows;
    if (!readCSV(folder / "anchors.csv", header, rows)) {
        problem = "anchors.csv is missing";
        return false;
    }
    int id = column(header, "id"), x = column(header, "x"), y = column(header, "y");
    for (const auto& row : rows) {
        double i, px, py;
        if (number(row, id, &i) && number(row, x, &px) && number(row, y, &py))
            data.anchors.push_back({static_cast<int>(i), {px, py}});
    }

    header.clear();
    rows.clear();
    if (!readCSV(folder / "layout.csv", header, rows)) {
        problem = "layout.csv is missing";
        return false;
    }
    x = column(header, "x");
    y = column(header, "y");
    for (const auto& row : rows) {
        double px, py;
        if (number(row, x, &px) && number(row, y, &py)) {
            data.outline.push_back({px, py});
            data.maxX = std::max(data.maxX, px);
            data.maxY = std::max(data.maxY, py);
        }
    }

    header.clear();
    rows.clear();
    if (!readCSV(folder / "test_robot_df.csv", header, rows)) {
        problem = "test_robot_df.csv is missing";
        return false;
    }
    int ts = column(header, "ts"), heading = column(header, "heading");
    x = column(header, "x");
    y = column(header, "y");
    int rssi[6];
    for (int b = 0; b < 6; ++b) rssi[b] = column(header, "rssi_" + std::to_string(b + 1));
    double first = NAN;
    for (const auto& row : rows) {
        Row r{};
        double nanoseconds;
        if (!number(row, ts, &nanoseconds) || !number(row, x, &r.point.x) || !number(row, y, &r.point.y) ||
            !number(row, heading, &r.heading))
            continue;
        if (std::isnan(first)) first = nanoseconds;
        r.time = kClockOrigin + (nanoseconds - first) / 1e9;
        for (int b = 0; b < 6; ++b) r.heard[b] = number(row, rssi[b], &r.rssi[b]);
        data.rows.push_back(r);
    }
    if (data.anchors.size() != 6 || data.rows.size() < 2) {
        problem = "the files do not hold six anchors and a walk";
        return false;
    }
    return true;
}

// The robot's recorded heading is its orientation; its direction of travel
// is mostly opposite to it. Share of the moving stretches whose direction of
// travel lies within 45 degrees of the heading turned by offset.
double agreement(const Dataset& data, double offset) {
    int moving = 0, agreeing = 0;
    for (std::size_t i = 0; i + 3 < data.rows.size(); ++i) {
        const Row &a = data.rows[i], &b = data.rows[i + 3];
        double dx = b.point.x - a.point.x, dy = b.point.y - a.point.y;
        if (std::hypot(dx, dy) < 0.2) continue;
        ++moving;
        if (std::fabs(angleDifference(std::atan2(dy, dx), a.heading + offset)) < kPi / 4) ++agreeing;
    }
    return moving ? static_cast<double>(agreeing) / moving : 0;
}

// Time block 0 ... kBlocks - 1 of the walk that t falls in, by equal lengths.
int blockOf(const Dataset& data, double t) {
    const double start = data.rows.front().time, end = data.rows.back().time;
    int block = static_cast<int>(std::floor((t - start) / (end - start) * kBlocks));
    return std::clamp(block, 0, kBlocks - 1);
}

// The replayed seconds t that are scored.
struct Part {
    std::string name;
    std::function<bool(double t)> contains;
};

Part wholeWalk() {
    return {"whole walk", [](double) { return true; }};
}

// The seconds in the blocks named by the bits of mask.
Part blocks(const Dataset& data, std::string name, unsigned mask) {
    return {std::move(name), [&data, mask](double t) { return ((mask >> blockOf(data, t)) & 1u) != 0; }};
}

// Per-anchor RSSI offsets of a site survey: over the rows the survey saw,
// the median of what the engine's RSSI model expects at the true distance
// minus what was heard, in whole decibels as the beacon placemarks hold them.
struct Survey {
    double offsets[6] = {};
};

Survey fitSurvey(const Dataset& data, const std::function<bool(double)>& surveyed) {
    Survey survey;
    for (int b = 0; b < 6; ++b) {
        auto anchor = std::find_if(data.anchors.begin(), data.anchors.end(),
                                   [b](const FloorBeacon& a) { return a.number == b + 1; });
        if (anchor == data.anchors.end()) continue;
        std::vector<double> corrections;
        for (const Row& r : data.rows) {
            if (!surveyed(r.time) || !r.heard[b]) continue;
            double distance = LKPointDistance(r.point, anchor->point);
            corrections.push_back(LKRSSIForDistance(distance) - r.rssi[b]);
        }
        if (!corrections.empty()) survey.offsets[b] = std::round(errorStatistics(corrections).median);
    }
    return survey;
}

// The survey of fold k: fitted on every block but k.
Survey foldSurvey(const Dataset& data, int k) {
    return fitSurvey(data, [&data, k](double t) { return blockOf(data, t) != k; });
}

std::string offsetsText(const Survey& survey) {
    std::string text;
    char item[16];
    for (int b = 0; b < 6; ++b) {
        std::snprintf(item, sizeof item, " %d: %+.0f", b + 1, survey.offsets[b]);
        text += item;
    }
    return text;
}

// The readings of the walk, each raised by its anchor's offset when a
// survey is given (what a beacon reading reports with offsets enabled).
std::vector<LKSignal> signalsOf(const Dataset& data, const Survey* survey) {
    std::vector<LKSignal> signals;
    for (const Row& r : data.rows)
        for (int b = 0; b < 6; ++b)
            if (r.heard[b])
                signals.push_back({r.time, beaconIdentifier(b + 1), r.rssi[b] + (survey ? survey->offsets[b] : 0)});
    return signals;
}

int anchorOf(const LKSignal& signal) { return static_cast<int>(signal.majorMinor & 0xFFFF); }

const FloorBeacon* anchorNumbered(const Dataset& data, int number) {
    for (const FloorBeacon& anchor : data.anchors)
        if (anchor.number == number) return &anchor;
    return nullptr;
}

// The mean RSSI of each anchor heard in [from, to), by anchor number.
std::map<int, double> meanRSSI(const std::vector<LKSignal>& signals, double from, double to) {
    std::map<int, std::pair<double, int>> sums;
    auto it = std::lower_bound(signals.begin(), signals.end(), from,
                               [](const LKSignal& s, double t) { return s.timestamp < t; });
    for (; it != signals.end() && it->timestamp < to; ++it) {
        auto& [sum, count] = sums[anchorOf(*it)];
        sum += it->rssi;
        ++count;
    }
    std::map<int, double> means;
    for (const auto& [anchor, sum] : sums) means[anchor] = sum.first / sum.second;
    return means;
}

// The anchors heard, loudest mean first.
std::vector<std::pair<int, double>> loudestFirst(const std::map<int, double>& means) {
    std::vector<std::pair<int, double>> order(means.begin(), means.end());
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return order;
}

// The centroid of the first `count` anchors of `order`, each weighted by
// weight(its mean RSSI); none when no anchor was heard.
std::optional<LKPoint> centroid(const Dataset& data, const std::vector<std::pair<int, double>>& order,
                                std::size_t count, const std::function<double(double)>& weight) {
    double sx = 0, sy = 0, sw = 0;
    for (std::size_t i = 0; i < order.size() && i < count; ++i) {
        const FloorBeacon* anchor = anchorNumbered(data, order[i].first);
        if (!anchor) continue;
        double w = weight(order[i].second);
        sx += w * anchor->point.x;
        sy += w * anchor->point.y;
        sw += w;
    }
    if (!(sw > 0)) return std::nullopt;
    return LKPoint{sx / sw, sy / sw};
}

// The baseline: the weighted centroid of the three loudest anchors over the
// readings of the second before t, weights 10^((rssi + 100) / 10).
std::optional<LKPoint> baselineAt(const Dataset& data, const std::vector<LKSignal>& signals, double t) {
    return centroid(data, loudestFirst(meanRSSI(signals, t - 1, t)), kBaselineAnchors,
                    [](double rssi) { return std::pow(10.0, (rssi + 100) / 10); });
}

// The engine's distance for an RSSI from the fitted parabola alone, not held
// at its lowest point: its distances grow again above -53 dBm.
double unheldDistance(double rssi) {
    double d = 0.011 * rssi * rssi + 1.166 * rssi + 32.257;
    return d < 1 ? 1 : d;
}

// A log-distance path-loss model, rssi = reference - 10 exponent log10(d),
// fitted by least squares on the readings of the rows the fit saw.
struct PathLoss {
    double reference = -59; // dBm at 1 m
    double exponent = 2;
    double distance(double rssi) const { return std::pow(10.0, (reference - rssi) / (10 * exponent)); }
};

PathLoss fitPathLoss(const Dataset& data, const std::function<bool(double)>& seen) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Row& r : data.rows) {
        if (!seen(r.time)) continue;
        for (int b = 0; b < 6; ++b) {
            const FloorBeacon* anchor = anchorNumbered(data, b + 1);
            if (!r.heard[b] || !anchor) continue;
            double x = std::log10(std::max(0.1, LKPointDistance(r.point, anchor->point)));
            n += 1, sx += x, sy += r.rssi[b], sxx += x * x, sxy += x * r.rssi[b];
        }
    }
    PathLoss fit;
    double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    if (!std::isfinite(slope)) return fit;
    fit.reference = (sy - slope * sx) / n;
    fit.exponent = -slope / 10;
    return fit;
}

PathLoss foldPathLoss(const Dataset& data, int k) {
    return fitPathLoss(data, [&data, k](double t) { return blockOf(data, t) != k; });
}

// Device motion at 20 Hz: the compass bearing (clockwise from decreasing y)
// of the row in force, its recorded heading turned by headingOffset; with
// trueSteps, pedometer steps whenever the true position moves to the next row.
std::vector<LKMotion> motionOf(const Dataset& data, double headingOffset, bool trueSteps, double* walkingShare) {
    const double start = data.rows.front().time, end = data.rows.back().time;
    std::vector<LKMotion> motion;
    std::size_t row = 0;
    int walkingSamples = 0;
    for (long k = 0;; ++k) {
        double t = start + static_cast<double>(k) / kMotionRate;
        if (t > end) break;
        while (row + 1 < data.rows.size() && data.rows[row + 1].time <= t) ++row;
        const Row& r = data.rows[row];
        bool walking = false;
        if (trueSteps && row + 1 < data.rows.size()) {
            const Row& next = data.rows[row + 1];
            double dt = next.time - r.time;
            walking = dt > 0 && LKPointDistance(r.point, next.point) / dt > kMovingSpeed;
        }
        LKMotion m{};
        m.timestamp = t;
        double bearing = std::remainder(r.heading + headingOffset + kPi / 2, 2 * kPi) * 180 / kPi;
        m.trueHeading = bearing < 0 ? bearing + 360 : bearing;
        if (walking) {
            m.userAccelerationZ = kStepAcceleration * std::sin(2 * kPi * kStepFrequency * (t - start));
            ++walkingSamples;
        }
        motion.push_back(m);
    }
    *walkingShare = motion.empty() ? 0 : static_cast<double>(walkingSamples) / static_cast<double>(motion.size());
    return motion;
}

// One way of feeding the walk to the engine, replayed from its own copy of
// the logs.
struct Input {
    std::string name;
    std::unique_ptr<WalkReplay> replay;
    std::vector<double> readingTimes; // ascending
};

// The replay ends with the last row at or before until.
Input makeInput(const Dataset& data, std::string name, const std::vector<LKSignal>& signals,
                const std::vector<LKMotion>& motion, double until = INFINITY) {
    Input input{std::move(name), std::make_unique<WalkReplay>(), {}};
    std::vector<LKPathPoint> path;
    for (const Row& r : data.rows)
        if (r.time <= until) path.push_back({r.time, r.point, kMapKey});
    input.replay->addMap(kMapKey, data.anchors, nullptr, 0, data.maxX, data.maxY);
    // The logs start on the whole second before the first row, so the particle
    // smoother's slices end where the replayed seconds do.
    input.replay->setLogs(signals, motion, path, kMapKey, std::floor(data.rows.front().time), path.back().timestamp);
    for (const LKSignal& s : signals) input.readingTimes.push_back(s.timestamp);
    return input;
}

// What a configuration achieved on one input and part, over several seeds.
struct Score {
    std::vector<std::map<long, double>> seedErrors; // per seed: replayed second -> error of its fix
    long secondsWithReadings = 0;                   // replayed seconds with a reading in the second before them
    long secondsWithFix = 0;                        // of them, those answered with a fix on the walk's map
    double microseconds = 0;                        // replay time per replayed second, mean over the seeds
    std::vector<LKPoint> fixes;                     // the first seed's fixes at the scored seconds, in order
    std::vector<LKPoint> truth;                     // the true track at the same seconds
    std::vector<double> missedSeconds;              // the first seed's seconds with readings but no fix

    double coverage() const {
        return secondsWithReadings ? static_cast<double>(secondsWithFix) / static_cast<double>(secondsWithReadings) : 0;
    }
    std::vector<double> errors() const {
        std::vector<double> all;
        for (const auto& seed : seedErrors)
            for (const auto& [second, error] : seed) all.push_back(error);
        return all;
    }
    std::vector<double> seedMedians() const {
        std::vector<double> medians;
        for (const auto& seed : seedErrors) {
            std::vector<double> errors;
            for (const auto& [second, error] : seed) errors.push_back(error);
            medians.push_back(errorStatistics(errors).median);
        }
        std::sort(medians.begin(), medians.end());
        return medians;
    }
    std::size_t scoredSeconds() const { return seedErrors.empty() ? 0 : seedErrors.front().size(); }
    // Adds the seconds of another part scored with the same seeds.
    void add(const Score& other) {
        seedErrors.resize(std::max(seedErrors.size(), other.seedErrors.size()));
        for (std::size_t s = 0; s < other.seedErrors.size(); ++s)
            seedErrors[s].insert(other.seedErrors[s].begin(), other.seedErrors[s].end());
        secondsWithReadings += other.secondsWithReadings;
        secondsWithFix += other.secondsWithFix;
        microseconds += other.microseconds;
        fixes.insert(fixes.end(), other.fixes.begin(), other.fixes.end());
        truth.insert(truth.end(), other.truth.begin(), other.truth.end());
        missedSeconds.insert(missedSeconds.end(), other.missedSeconds.begin(), other.missedSeconds.end());
    }
};

// The row recorded at t (within kRowTolerance), or none.
const Row* rowAt(const Dataset& data, double t) {
    auto it = std::lower_bound(data.rows.begin(), data.rows.end(), t - kRowTolerance,
                               [](const Row& r, double time) { return r.time < time; });
    if (it == data.rows.end() || it->time > t + kRowTolerance) return nullptr;
    return &*it;
}

bool readingsBefore(const std::vector<double>& times, double t) {
    auto it = std::lower_bound(times.begin(), times.end(), t - 1);
    return it != times.end() && *it < t;
}

// Scores the answers of one seed, one per replayed second from firstSecond
// on: answer(k) is the k-th answer's position on the walk's map, or none.
void scoreAnswers(const Dataset& data, const std::vector<double>& readingTimes, const Part& part, double firstSecond,
                  std::size_t count, const std::function<std::optional<LKPoint>(std::size_t)>& answer, bool firstSeed,
                  Score& score) {
    std::map<long, double>& errors = score.seedErrors.emplace_back();
    for (std::size_t k = 0; k < count; ++k) {
        const double t = firstSecond + static_cast<double>(k);
        if (!part.contains(t)) continue;
        const std::optional<LKPoint> fix = answer(k);
        if (readingsBefore(readingTimes, t)) {
            ++score.secondsWithReadings;
            if (fix) ++score.secondsWithFix;
            else if (firstSeed) score.missedSeconds.push_back(t);
        }
        const Row* row = rowAt(data, t);
        if (!fix || !row) continue;
        errors[std::lround(t)] = LKPointDistance(*fix, row->point);
        if (firstSeed) {
            score.fixes.push_back(*fix);
            score.truth.push_back(row->point);
        }
    }
}

Score evaluate(const Dataset& data, const Input& input, const ReplayConfiguration& configuration, const Part& part,
               int seeds = kSeeds) {
    Score score;
    for (int seed = 1; seed <= seeds; ++seed) {
        ReplayReport report = input.replay->run(configuration, static_cast<unsigned>(seed));
        score.microseconds += report.microsecondsPerFix / seeds;
        scoreAnswers(
            data, input.readingTimes, part, report.firstSecond, report.calculated.size(),
            [&](std::size_t k) -> std::optional<LKPoint> {
                const LKLocation& fix = report.calculated[k];
                if (fix.status != LKLocationStatusFix || fix.map != kMapKey) return std::nullopt;
                return fix.point;
            },
            seed == 1, score);
    }
    return score;
}

// The replayed seconds of the walk, as LKWalkthroughRun asks them.
double firstSecondOf(const Dataset& data) { return std::floor(data.rows.front().time); }
std::size_t secondsOf(const Dataset& data) {
    const double first = firstSecondOf(data), end = data.rows.back().time;
    return static_cast<std::size_t>(std::ceil(end - first));
}

// A position answered each second by something that keeps no state, scored
// like the engine's rows (one seed: it draws no random numbers).
Score evaluateEach(const Dataset& data, const std::vector<LKSignal>& signals, const Part& part,
                   const std::function<std::optional<LKPoint>(double t)>& at) {
    Score score;
    std::vector<double> readingTimes;
    for (const LKSignal& s : signals) readingTimes.push_back(s.timestamp);
    const double first = firstSecondOf(data);
    scoreAnswers(
        data, readingTimes, part, first, secondsOf(data),
        [&](std::size_t k) { return at(first + static_cast<double>(k)); }, true, score);
    return score;
}

// The engine's locator alone on one map of the walk's anchors, asked about
// the readings of one window at a time.
class EngineLocator {
public:
    EngineLocator(const Dataset& data, const std::vector<LKSignal>& signals, int algorithm) {
        LKContextInit(&context_);
        context_.config->locationAlgorithm = algorithm;
        utarray_extend_back(context_.maps);
        auto* map = static_cast<LKMap*>(utarray_back(context_.maps));
        map->integerKey = kMapKey;
        map->unitsPerMeter = 1;
        for (const FloorBeacon& anchor : data.anchors) {
            LKBeacon beacon{beaconIdentifier(anchor.number), anchor.point, kMapKey};
            utarray_push_back(map->beacons, &beacon);
            map->maxX = std::max(map->maxX, anchor.point.x);
            map->maxY = std::max(map->maxY, anchor.point.y);
        }
        map->maxX = std::max(map->maxX, data.maxX);
        map->maxY = std::max(map->maxY, data.maxY);
        map_ = map;
        LKSignalLogInit(&log_);
        for (const LKSignal& s : signals) utarray_push_back(log_.items, &s);
        log_.start = firstSecondOf(data);
        log_.duration = data.rows.back().time - log_.start;
    }
    ~EngineLocator() {
        LKLogDeinit(&log_);
        LKContextDeinit(&context_);
    }
    EngineLocator(const EngineLocator&) = delete;
    EngineLocator& operator=(const EngineLocator&) = delete;

    // The readings that the signal log's filters keep for the map.
    std::size_t keptReadings() const {
        UT_array* split = LKSignalLogFilterAndSplitMap(&log_, context_.maps);
        std::size_t kept = 0;
        for (unsigned i = 0; i < utarray_len(split); ++i)
            kept += utarray_len(static_cast<const LKLog*>(utarray_eltptr(split, i))->items);
        utarray_free(split);
        return kept;
    }

    // The fix of the readings in [t - 1, t).
    std::optional<LKPoint> at(double t) const {
        LKLocation fix = LKLocator(map_, &log_, &context_, t - 1, 1);
        if (fix.status != LKLocationStatusFix) return std::nullopt;
        return fix.point;
    }

private:
    LKContext context_{};
    LKLog log_{};
    const LKMap* map_ = nullptr;
};

// The demo's simulated walk on the sample floor (a walker with steps and a
// noisy compass, beacons with unknown offsets), replayed as the demo does:
// every replayed second with a fix is scored against the simulated true path.
Score evaluateSimulated(const WalkReplay& replay, const ReplayConfiguration& configuration) {
    Score score;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        ReplayReport report = replay.run(configuration, static_cast<unsigned>(seed));
        score.microseconds += report.microsecondsPerFix / kSeeds;
        std::map<long, double>& errors = score.seedErrors.emplace_back();
        for (std::size_t k = 0; k < report.calculated.size(); ++k) {
            const LKLocation &fix = report.calculated[k], &truth = report.actual[k];
            ++score.secondsWithReadings;
            if (fix.status != LKLocationStatusFix || fix.map != truth.map) continue;
            ++score.secondsWithFix;
            errors[static_cast<long>(k)] = LKPointDistance(fix.point, truth.point);
        }
    }
    return score;
}

// Of the consecutive scored seconds whose fix did not move, the share in
// which the true position moved less than 0.1 m either.
double stillShare(const Score& score) {
    long held = 0, still = 0;
    for (std::size_t i = 1; i < score.fixes.size() && i < score.truth.size(); ++i) {
        if (score.fixes[i].x != score.fixes[i - 1].x || score.fixes[i].y != score.fixes[i - 1].y) continue;
        ++held;
        if (LKPointDistance(score.truth[i], score.truth[i - 1]) < 0.1) ++still;
    }
    return held ? static_cast<double>(still) / static_cast<double>(held) : 0;
}

// The true position at t on a path, between its two points around t when
// they lie at most maxGap apart; none inside a longer gap or off the path.
std::optional<LKPoint> truthOnPath(const std::vector<LKPathPoint>& path, double t, double maxGap) {
    auto after = std::lower_bound(path.begin(), path.end(), t,
                                  [](const LKPathPoint& p, double time) { return p.timestamp < time; });
    if (after == path.end() || after == path.begin()) return std::nullopt;
    auto before = after - 1;
    const double span = after->timestamp - before->timestamp;
    if (span > maxGap || span <= 0) return std::nullopt;
    const double f = (t - before->timestamp) / span;
    return LKPoint{before->point.x + f * (after->point.x - before->point.x),
                   before->point.y + f * (after->point.y - before->point.y)};
}

// The walk as the kit's road meets it: the readings ranged at their own
// times, the device motion, and the true path.
SimulatedWalk walkOf(const Dataset& data, const std::vector<LKSignal>& signals, const std::vector<LKMotion>& motion) {
    SimulatedWalk walk;
    for (const Row& r : data.rows) walk.path.push_back({r.time, r.point, 0});
    walk.motion = motion;
    walk.signals = signals;
    walk.start = data.rows.front().time;
    walk.end = data.rows.back().time;
    return walk;
}

// The editor service of one application on one map, on a loopback server:
// its client location data (the floor's beacons, in map units) and the map's
// route graph (none for a floor without one).
class FloorService {
public:
    static constexpr double UnitsPerMeter = 10;
    static constexpr int BeaconMajor = 1; // every beacon's minor is its number

    explicit FloorService(const SampleFloor& floor) {
        foundation::JSON beacons = foundation::JSON::array();
        for (const FloorBeacon& beacon : floor.beacons())
            beacons.push_back({{"id", 1000 + beacon.number},
                               {"map", kMapIdentifier},
                               {"type", "beacon"},
                               {"x", beacon.point.x * UnitsPerMeter},
                               {"y", beacon.point.y * UnitsPerMeter},
                               {"major", BeaconMajor},
                               {"minor", beacon.number}});
        const foundation::JSON data = {{"location_beacon_uuid", beaconUUID().uuidString()},
                                       {"beacons", beacons},
                                       {"units_per_meter", {{kMapIdentifier, UnitsPerMeter}}},
                                       {"north", {{kMapIdentifier, 0}}}};
        const std::string query = std::string("appid=") + kAppIdentifier, body = data.dump();
        server_.on("GET", "/api/maps/client_location_data", [query, body](const RecordedRequest& request) {
            return request.query == query ? Reply{.body = body} : Reply{.status = 404, .body = "{}"};
        });
        foundation::JSON nodes = foundation::JSON::array(), segments = foundation::JSON::array();
        for (const LKPoint& node : floor.routeGraph().nodes) {
            nodes.push_back(node.x * UnitsPerMeter);
            nodes.push_back(node.y * UnitsPerMeter);
        }
        for (const auto& [a, b] : floor.routeGraph().segments) {
            segments.push_back(a);
            segments.push_back(b);
        }
        const foundation::JSON routing = {{"data", {{"graph", {{"nodes", nodes}, {"segments", segments}}}}}};
        server_.reply("GET", std::string("/api/locations/") + kAppIdentifier + "/maps/" + kMapIdentifier + "/routing",
                      Reply{.body = routing.dump()});
    }

    std::string baseURL() const { return server_.baseURL(); }
    static const char* appIdentifier() { return kAppIdentifier; }
    static const char* mapIdentifier() { return kMapIdentifier; }
    static foundation::UUID beaconUUID() {
        return *foundation::UUID::fromString("5E1A0C3B-7D24-4F86-A9B1-2C6E8D0F4A17");
    }

private:
    static constexpr const char* kAppIdentifier = "accuracy-walk";
    static constexpr const char* kMapIdentifier = "floor-1";
    LoopbackHTTPServer server_;
};

// The walk through the kit itself, once per seed: a loopback editor service
// serves the floor's client location data, the readings reach the location
// and motion stand-ins on a manual clock, and the beacon location provider
// delivers OVLocation fixes in map units, 0.95 to 1.05 s apart. Each fix is
// scored against the true position at its own time (not inside a gap of
// the path longer than maxGap); coverage counts the replayed seconds with
// readings in the second before them that a fix answered within the
// provider's longest cycle: its 1.05 s timer, which fires at the next step of
// the walk's motion samples.
// adjust, when given, edits the engine configuration that the provider
// copies at each cycle; scored, when given, picks the seconds (walk time)
// that count.
Score evaluateProvider(const SimulatedWalk& walk, const SampleFloor& floor, double maxGap, int seeds,
                       const std::function<void(LKConfig&)>& adjust = {},
                       const std::function<bool(double)>& scored = {}) {
    auto counts = [&scored](double t) { return !scored || scored(t); };
    Score score;
    std::vector<double> readingTimes;
    for (const LKSignal& s : walk.signals) readingTimes.push_back(s.timestamp);
    for (int seed = 1; seed <= seeds; ++seed) {
        foundation::ManualClock::Scope time;
        location::Environment::Scope device;
        motion::Environment::Scope motionDevice;
        OVAccelerationRecorder::Scope accelerationRecorder;
        OVBeaconRecorder::Registry::Scope beaconRecorders;
        OVBeaconEngineConfiguration::Scope configuration;
        if (adjust) configuration->edit(adjust);
        device->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedAlways);
        LKRandomSeed(static_cast<unsigned>(seed));
        FloorService service(floor);
        OVEditorRequestManager::Scope client(OVEditorRequestManager::create(service.baseURL()));
        const ProviderWalk providerWalk(walk, service.beaconUUID(), FloorService::BeaconMajor);
        const auto started = std::chrono::steady_clock::now();
        ProviderWalkResult result;
        try {
            result = providerWalk.run(service.appIdentifier(), time.clock());
        } catch (const std::exception& failure) {
            std::printf("  (the walk through the kit stopped: %s)\n", failure.what());
            break;
        }
        const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - started;
        score.microseconds += elapsed.count() / std::max(1.0, walk.end - walk.start) / seeds;

        std::vector<double> fixTimes;
        std::map<long, double>& errors = score.seedErrors.emplace_back();
        for (const ProviderFix& fix : result.fixes) {
            const auto& mapKey = fix.location->mapKey();
            if (!mapKey || mapKey->identifier() != service.mapIdentifier()) continue;
            fixTimes.push_back(fix.walkTime);
            const graphics::Point point = fix.location->point();
            const LKPoint metres{point.x / FloorService::UnitsPerMeter, point.y / FloorService::UnitsPerMeter};
            const std::optional<LKPoint> truth = truthOnPath(walk.path, fix.walkTime, maxGap);
            if (!truth || !counts(fix.walkTime)) continue;
            errors[static_cast<long>(fixTimes.size())] = LKPointDistance(metres, *truth);
            if (seed == 1) {
                score.fixes.push_back(metres);
                score.truth.push_back(*truth);
            }
        }
        for (double t = std::floor(walk.start) + 1; t < walk.end; t += 1) {
            if (!readingsBefore(readingTimes, t) || !counts(t)) continue;
            ++score.secondsWithReadings;
            auto it = std::lower_bound(fixTimes.begin(), fixTimes.end(), t - kLongestProviderCycle);
            if (it != fixTimes.end() && *it <= t) ++score.secondsWithFix;
        }
    }
    return score;
}

// The flat's outline as an engine polygon, for the point-in-polygon test.
class Outline {
public:
    explicit Outline(const std::vector<LKPoint>& points) {
        LKPolygonInit(&polygon_);
        for (const LKPoint& p : points) utarray_push_back(polygon_.points, &p);
    }
    ~Outline() { LKPolygonDeinit(&polygon_); }
    Outline(const Outline&) = delete;
    Outline& operator=(const Outline&) = delete;
    bool contains(LKPoint p) const { return LKPolygonContainsPoint(&polygon_, p); }
    // The share of points outside the outline.
    double outside(const std::vector<LKPoint>& points) const {
        if (points.empty()) return 0;
        long n = std::count_if(points.begin(), points.end(), [this](LKPoint p) { return !contains(p); });
        return static_cast<double>(n) / static_cast<double>(points.size());
    }

private:
    LKPolygon polygon_{};
};

// The first RSSI in [from, to] (0.1 dB steps) where distance(rssi) grows
// with the strength, or none when stronger is never farther.
std::optional<double> firstRise(const std::function<double(double)>& distance, double from, double to) {
    for (double r = from; r + 0.1 <= to; r += 0.1)
        if (distance(r + 0.1) > distance(r) + 1e-12) return r + 0.1;
    return std::nullopt;
}

const char* yesNo(bool value) { return value ? "yes" : "NO"; }

// The units and signs at every boundary between the walk's data and the
// engine: dBm to distance, degrees to radians, the anchors' positions and
// map, and the least-squares search box.
void printBoundaryChecks(const Dataset& data, const std::vector<LKSignal>& signals, double forward, double backward) {
    std::printf("Boundary checks (units and signs where the walk's data meets the engine):\n");

    const std::optional<double> rise = firstRise(LKDistanceForRSSI, -100, -30);
    const std::optional<double> unheldRise = firstRise(unheldDistance, -100, -30);
    double roundTrip = 0;
    for (double r = -100; r <= -30; r += 0.1)
        roundTrip =
            std::max(roundTrip, std::fabs(LKRSSIForDistance(LKDistanceForRSSI(r)) - std::min(r, kModelVertexRSSI)));
    const long strong =
        std::count_if(signals.begin(), signals.end(), [](const LKSignal& s) { return s.rssi > kModelVertexRSSI; });
    std::printf("- dBm to metres: a stronger reading is never placed farther, -100 to -30 dBm: %s", yesNo(!rise));
    if (rise) std::printf(" (distance grows again from %.1f dBm)", *rise);
    std::printf(";\n  the parabola not held at its lowest point: %s", yesNo(!unheldRise));
    if (unheldRise)
        std::printf(" (from %.1f dBm on; -40 dBm gave %.2f m, -53 dBm %.2f m)", *unheldRise, unheldDistance(-40),
                    unheldDistance(-53));
    std::printf(".\n  %.0f %% of the walk's readings are stronger than %.0f dBm. Distance back to dBm agrees with the\n"
                "  reading (held at %.0f dBm above it) within %.3f dB.\n",
                100.0 * static_cast<double>(strong) / static_cast<double>(signals.size()), kModelVertexRSSI,
                kModelVertexRSSI, roundTrip);

    int nearer = 0;
    double loudMean = 0, allMean = 0;
    for (const FloorBeacon& anchor : data.anchors) {
        const int b = anchor.number - 1;
        std::vector<std::pair<double, double>> heard; // rssi, true distance
        for (const Row& r : data.rows)
            if (b >= 0 && b < 6 && r.heard[b]) heard.emplace_back(r.rssi[b], LKPointDistance(r.point, anchor.point));
        if (heard.empty()) continue;
        std::sort(heard.begin(), heard.end(), [](const auto& a, const auto& c) { return a.first > c.first; });
        const std::size_t loud = std::max<std::size_t>(1, heard.size() / 10);
        double l = 0, a = 0;
        for (std::size_t i = 0; i < heard.size(); ++i) (i < loud ? l : a) += heard[i].second;
        l /= static_cast<double>(loud);
        a /= static_cast<double>(std::max<std::size_t>(1, heard.size() - loud));
        if (l < a) ++nearer;
        loudMean += l / static_cast<double>(data.anchors.size());
        allMean += a / static_cast<double>(data.anchors.size());
    }
    std::printf("- Anchor positions (x, y in metres as the engine's map, y downward): each anchor's loudest tenth of\n"
                "  readings was heard nearer to it than the rest: %d of %zu anchors (%.1f m against %.1f m).\n",
                nearer, data.anchors.size(), loudMean, allMean);

    int ranked = 0, seconds = 0;
    for (double t = firstSecondOf(data) + 1; t < data.rows.back().time; t += 1) {
        const auto order = loudestFirst(meanRSSI(signals, t - 1, t));
        const Row* row = rowAt(data, t);
        if (order.empty() || !row) continue;
        ++seconds;
        int nearest = 0;
        double best = INFINITY;
        for (const FloorBeacon& anchor : data.anchors) {
            double d = LKPointDistance(row->point, anchor.point);
            if (d < best) best = d, nearest = anchor.number;
        }
        if (order.front().first == nearest) ++ranked;
    }
    std::printf(
        "  The loudest anchor of a second is the nearest one in %.0f %% of the %d scored seconds (chance: %.0f %%).\n",
        seconds ? 100.0 * ranked / seconds : 0.0, seconds, 100.0 / static_cast<double>(data.anchors.size()));

    double lowest = INFINITY, highest = -INFINITY;
    for (double r = 0; r < 2 * kPi; r += 0.01) {
        double bearing = std::remainder(r + kPi / 2, 2 * kPi) * 180 / kPi;
        bearing = bearing < 0 ? bearing + 360 : bearing;
        lowest = std::min(lowest, bearing), highest = std::max(highest, bearing);
    }
    std::printf("- Degrees and radians: the motion log's compass holds degrees (%.0f to %.0f), the engine turns them\n"
                "  into radians; the robot's recorded heading agrees with its direction of travel in %.0f %% of the\n"
                "  moving stretches as it stands and in %.0f %% turned by 180 deg (a wrong unit gives about 25 %%).\n",
                lowest, highest, 100 * forward, 100 * backward);

    long outside = 0;
    for (const Row& r : data.rows)
        if (r.point.x < 0 || r.point.y < 0 || r.point.x > data.maxX || r.point.y > data.maxY) ++outside;
    long anchorsOutside = std::count_if(data.anchors.begin(), data.anchors.end(), [&](const FloorBeacon& a) {
        return a.point.x < 0 || a.point.y < 0 || a.point.x > data.maxX || a.point.y > data.maxY;
    });
    std::printf(
        "- Map and search box: all %zu anchors are beacons of map %d; the least-squares box [0, %.2f] x [0, %.2f] m\n"
        "  holds %s anchors and %s true positions (%ld outside).\n",
        data.anchors.size(), kMapKey, data.maxX, data.maxY, anchorsOutside ? "not all" : "all",
        outside ? "not all" : "all", outside);
}

void printHeader() {
    std::printf("%-46s %-9s %6s %7s %6s %6s %8s %7s  %s\n", "configuration", "input", "scored", "median", "p75", "p95",
                "coverage", "us/fix", "seed medians min / median / max");
}

void printRow(const std::string& configuration, const std::string& input, const Score& score) {
    ErrorStatistics e = errorStatistics(score.errors());
    const std::vector<double> m = score.seedMedians();
    if (m.empty()) return;
    std::printf("%-46s %-9s %6zu %7.2f %6.2f %6.2f %7.1f%% %7.1f  %.2f / %.2f / %.2f\n", configuration.c_str(),
                input.c_str(), score.scoredSeconds(), e.median, e.p75, e.p95, 100 * score.coverage(),
                score.microseconds, m.front(), errorStatistics(m).median, m.back());
}

// Errors that are not positions (a distance model's), in the same columns.
void printErrors(const std::string& name, const std::string& input, const std::vector<double>& errors) {
    ErrorStatistics e = errorStatistics(errors);
    std::printf("%-46s %-9s %6zu %7.2f %6.2f %6.2f\n", name.c_str(), input.c_str(), errors.size(), e.median, e.p75,
                e.p95);
}

// The engine's errors and the baseline's on the seconds both answered,
// every seed of the engine against the baseline's one answer.
void printAgainstBaseline(const std::string& name, const Score& engine, const Score& baseline) {
    std::vector<double> ours, theirs;
    if (baseline.seedErrors.empty()) return;
    const std::map<long, double>& reference = baseline.seedErrors.front();
    for (const auto& seed : engine.seedErrors)
        for (const auto& [second, error] : seed) {
            auto found = reference.find(second);
            if (found == reference.end()) continue;
            ours.push_back(error);
            theirs.push_back(found->second);
        }
    ErrorStatistics a = errorStatistics(ours), b = errorStatistics(theirs);
    std::printf("%-46s median %.2f against %.2f (%+.0f %%), p75 %.2f against %.2f (%+.0f %%), %zu seconds\n",
                name.c_str(), a.median, b.median, 100 * (a.median / b.median - 1), a.p75, b.p75,
                100 * (a.p75 / b.p75 - 1), engine.scoredSeconds());
}

ReplayConfiguration particle(std::string name, std::function<void(LKConfig&)> adjust = {}) {
    return {std::move(name), 0, 3, std::move(adjust)};
}

// No exclusion areas, no dead band and no cut of long steps: what the
// smoother answered, before the pipeline's filters.
void filtersOff(LKConfig& c) {
    c.filterExclusionZones = false;
    c.minDistanceChange = 0;
    c.maxDistanceChange = INFINITY;
}

// One setting of one configuration field, for the tuning sweep.
struct Setting {
    std::string name;
    std::function<void(LKConfig&)> apply;
};

std::vector<Setting> sweep() {
    std::vector<Setting> settings;
    auto add = [&](const char* field, double value, std::function<void(LKConfig&, double)> set) {
        char name[64];
        std::snprintf(name, sizeof name, "%s %g", field, value);
        settings.push_back({name, [set, value](LKConfig& c) { set(c, value); }});
    };
    for (double v : {0.3, 0.5, 0.8, 1.2, 1.6, 2.0})
        add("particleStationaryNoise", v, [](LKConfig& c, double x) { c.particleStationaryNoise = x; });
    for (double v : {0.5, 1.0, 1.5, 2.5})
        add("particleMovingNoiseNoCompass", v, [](LKConfig& c, double x) { c.particleMovingNoiseNoCompass = x; });
    for (double v : {250.0, 500.0, 1000.0, 2000.0})
        add("particleCount", v, [](LKConfig& c, double x) { c.particleCount = static_cast<int>(x); });
    for (double v : {0.5, 1.0, 2.0})
        add("particleSliceDuration", v, [](LKConfig& c, double x) { c.particleSliceDuration = x; });
    for (double v : {0.0, 1.0})
        add("particleSlamEnabled", v, [](LKConfig& c, double x) { c.particleSlamEnabled = x != 0; });
    for (double v : {2.0, 3.0, 4.0, 6.0})
        add("particleBeaconsToUse", v, [](LKConfig& c, double x) { c.particleBeaconsToUse = static_cast<int>(x); });
    for (double v : {0.0, 0.5, 1.0, 2.0, 3.0})
        add("minDistanceChange", v, [](LKConfig& c, double x) { c.minDistanceChange = x; });
    for (double v : {1.0, 2.0, 10.0})
        add("maxDistanceChange", v, [](LKConfig& c, double x) { c.maxDistanceChange = x; });
    return settings;
}

// The walk with cross-validated survey offsets: fold k's readings carry the
// offsets fitted on every block but k, and only block k is scored with them.
struct SurveyedWalk {
    Survey folds[kBlocks];
    std::unique_ptr<Input> inputs[kBlocks];
    std::vector<LKSignal> signals; // every reading with its own fold's offsets, for the stateless rows
};

SurveyedWalk surveyWalk(const Dataset& data, const std::vector<LKMotion>& motion) {
    SurveyedWalk walk;
    for (int k = 0; k < kBlocks; ++k) {
        walk.folds[k] = foldSurvey(data, k);
        const std::vector<LKSignal> signals = signalsOf(data, &walk.folds[k]);
        // A fold's replay ends a second after its block: later seconds are not scored with it.
        const double start = data.rows.front().time, end = data.rows.back().time;
        const double blockEnd = start + (end - start) * (k + 1) / kBlocks;
        walk.inputs[k] = std::make_unique<Input>(makeInput(data, "surveyed", signals, motion, blockEnd + 1));
        for (const LKSignal& s : signals)
            if (blockOf(data, s.timestamp) == k) walk.signals.push_back(s);
    }
    return walk;
}

// Each fold's seconds within part, scored on that fold's input.
Score evaluateSurveyed(const Dataset& data, const SurveyedWalk& walk, const ReplayConfiguration& configuration,
                       const Part& part, int seeds = kSeeds) {
    Score score;
    for (int k = 0; k < kBlocks; ++k) {
        Part fold{part.name, [&data, &part, k](double t) { return blockOf(data, t) == k && part.contains(t); }};
        Score folded = evaluate(data, *walk.inputs[k], configuration, fold, seeds);
        folded.microseconds /= kBlocks;
        score.add(folded);
    }
    return score;
}

// A stateless answer of each fold's seconds from that fold's readings.
Score evaluateEachSurveyed(const Dataset& data, const SurveyedWalk& walk, const Part& part,
                           const std::function<std::optional<LKPoint>(const std::vector<LKSignal>&, double)>& at) {
    return evaluateEach(data, walk.signals, part, [&](double t) { return at(walk.signals, t); });
}

// Distance errors of a model over the readings in part: |model(rssi) - true distance|.
std::vector<double> distanceErrors(const Dataset& data, const Part& part,
                                   const std::function<double(int anchor, double rssi, double t)>& model) {
    std::vector<double> errors;
    for (const Row& r : data.rows) {
        if (!part.contains(r.time)) continue;
        for (int b = 0; b < 6; ++b) {
            const FloorBeacon* anchor = anchorNumbered(data, b + 1);
            if (!r.heard[b] || !anchor) continue;
            errors.push_back(std::fabs(model(b + 1, r.rssi[b], r.time) - LKPointDistance(r.point, anchor->point)));
        }
    }
    return errors;
}

// The share of consecutive fixes that did not move at all.
double heldShare(const std::vector<LKPoint>& fixes) {
    if (fixes.size() < 2) return 0;
    long held = 0;
    for (std::size_t i = 1; i < fixes.size(); ++i)
        if (fixes[i].x == fixes[i - 1].x && fixes[i].y == fixes[i - 1].y) ++held;
    return static_cast<double>(held) / static_cast<double>(fixes.size() - 1);
}

// What the report's sections share: the walk, the ways of feeding it to the
// engine, and the parts of it that are scored.
struct Bench {
    explicit Bench(const Dataset& walk)
        : data(walk), signals(signalsOf(walk, nullptr)), forward(agreement(walk, 0)), backward(agreement(walk, kPi)),
          flat(SampleFloor::fromOutline("Flat", walk.outline, walk.anchors)) {
        double noSteps = 0;
        compassOnly = motionOf(walk, 0, false, &noSteps);
        trueTurn = backward > forward ? kPi : 0;
        trueSteps = motionOf(walk, trueTurn, true, &walkingShare);
        surveyed = surveyWalk(walk, compassOnly);
        honest = std::make_unique<Input>(makeInput(walk, "default", signals, compassOnly));
        cheating = std::make_unique<Input>(makeInput(walk, "truesteps", signals, trueSteps));
    }

    const Dataset& data;
    const std::vector<LKSignal> signals;
    std::vector<LKMotion> compassOnly, trueSteps;
    const double forward, backward; // share of moving stretches along the heading, and along it turned by 180 deg
    double trueTurn = 0, walkingShare = 0;
    SurveyedWalk surveyed;
    std::unique_ptr<Input> honest, cheating;
    const Part whole = wholeWalk();
    const Part tuning = blocks(data, "blocks 1, 3, 5", 0b10101u);
    const Part scoring = blocks(data, "blocks 2, 4", 0b01010u);
    const SampleFloor flat;
    const ReplayConfiguration kitDefault = particle("particle / weighted average (kit default)");

    Score baseline(const std::vector<LKSignal>& s, const Part& part) const {
        return evaluateEach(data, s, part, [&](double t) { return baselineAt(data, s, t); });
    }
};

void printIntroduction(const Bench& bench, const std::filesystem::path& folder) {
    const Dataset& data = bench.data;
    const std::vector<LKSignal>& signals = bench.signals;
    const SurveyedWalk& surveyed = bench.surveyed;
    const double start = data.rows.front().time, end = data.rows.back().time;
    const double walkingShare = bench.walkingShare, trueTurn = bench.trueTurn;
    double distance = 0;
    for (std::size_t i = 1; i < data.rows.size(); ++i)
        distance += LKPointDistance(data.rows[i - 1].point, data.rows[i].point);
    int gaps = 0;
    double longestGap = 0;
    for (std::size_t i = 1; i < data.rows.size(); ++i) {
        double gap = data.rows[i].time - data.rows[i - 1].time;
        if (gap > 1) ++gaps;
        longestGap = std::max(longestGap, gap);
    }
    std::printf("Data: %s\n", folder.c_str());
    std::printf("      BLE RSS dataset for fingerprinting radio map calibration, M. Kolakowski, "
                "doi 10.5281/zenodo.5457591, CC BY 4.0\n");
    std::printf("Map:  %.2f m x %.2f m (layout), anchors 1-6 as beacons 1-6\n", data.maxX, data.maxY);
    std::printf(
        "Walk: %.0f s, %.1f m, %zu rows, %zu readings; %d gaps of over 1 s without a row (longest %.0f s).\n"
        "      Five time blocks of %.0f s each: 1-2 the robot stands in about one square metre, 3-5 it drives.\n\n",
        end - start, distance, data.rows.size(), signals.size(), gaps, longestGap, (end - start) / kBlocks);
    std::printf(
        "Input 'default': the readings, and a 20 Hz motion log whose compass is the recorded heading and which\n"
        "      holds no steps: a phone riding a wheeled robot counts none, so its pedometer reports standing.\n"
        "      Nothing of the true track reaches the engine.\n"
        "Input 'truesteps' (for comparison only, not fair): steps whenever the true position moves faster than\n"
        "      %.2f m/s (%.0f %% of the time), compass turned by %.0f deg to the true direction of travel.\n"
        "Input 'surveyed': the default input with each anchor's readings raised by its offset, as a deployer's\n"
        "      site survey gives them: the median of model RSSI at the true distance minus heard RSSI, whole\n"
        "      decibels, cross-validated: the seconds of each block are scored with offsets fitted on the other\n"
        "      four blocks (dB):\n",
        kMovingSpeed, walkingShare * 100, trueTurn * 180 / kPi);
    for (int k = 0; k < kBlocks; ++k)
        std::printf("      block %d scored with%s\n", k + 1, offsetsText(surveyed.folds[k]).c_str());
    std::printf("\nScoring: the engine is asked once a second (LKWalkthroughRun), 1 ms after every third row of the\n"
                "      walk; an answer is scored against the true position of the row recorded at that time (no\n"
                "      interpolation, so seconds inside the walk's gaps are not scored). Coverage: the seconds with\n"
                "      readings in the second before them that are answered with a fix. Engine rows run with seeds\n"
                "      1-%d: errors (m) over all of them together, and the spread of the seeds' median errors.\n"
                "      The baseline: once a second, the centroid of the three loudest anchors over the readings of\n"
                "      the second before, weighted 10^((rssi + 100) / 10); no smoothing, calibration or motion.\n\n",
                kSeeds);
}

void printTuning(const Bench& bench) {
    std::printf("\nTuning on %s only, one field at a time from the kit's default configuration:\n\n",
                bench.tuning.name.c_str());
    printHeader();
    printRow("baseline", "default", bench.baseline(bench.signals, bench.tuning));
    for (const Setting& setting : sweep()) {
        ReplayConfiguration configuration = particle(setting.name, setting.apply);
        printRow(setting.name, "default", evaluate(bench.data, *bench.honest, configuration, bench.tuning));
        printRow(setting.name, "surveyed", evaluateSurveyed(bench.data, bench.surveyed, configuration, bench.tuning));
    }
    // The movement filter's dead band meets the provider's cycles, which fall
    // between the smoother's slices: tuned through the kit as well.
    const SimulatedWalk walk = walkOf(bench.data, bench.signals, bench.compassOnly);
    for (const Setting& setting : sweep())
        if (setting.name.rfind("minDistanceChange", 0) == 0)
            printRow(setting.name, "provider",
                     evaluateProvider(walk, bench.flat, 1.0, kProviderSeeds, setting.apply, bench.tuning.contains));
}

// Every smoother and locator on the whole walk, beside the baseline; answers
// the baseline's score and the kit default's.
std::pair<Score, Score> printWholeWalk(const Bench& bench) {
    std::printf("\nThe whole walk, every smoother and locator with the kit's default configuration:\n\n");
    printHeader();
    const Score baselineScore = bench.baseline(bench.signals, bench.whole);
    printRow("baseline (3 loudest anchors, last second)", "default", baselineScore);
    Score defaultScore;
    for (const ReplayConfiguration& configuration : standardConfigurations()) {
        Score score = evaluate(bench.data, *bench.honest, configuration, bench.whole);
        printRow(configuration.name, "default", score);
        if (configuration.smoother == 3 && configuration.locator == 0) defaultScore = score;
    }
    printRow("particle / weighted average", "truesteps",
             evaluate(bench.data, *bench.cheating, particle("particle"), bench.whole));
    std::printf("\nAgainst the baseline on the same seconds (the goal: 20 %% below it):\n");
    printAgainstBaseline("kit default, default input", defaultScore, baselineScore);
    return {baselineScore, defaultScore};
}

// The error after each stage of the pipeline, on the whole walk.
void printStages(const Bench& bench, const Score& baselineScore, const Score& defaultScore) {
    const Dataset& data = bench.data;
    const std::vector<LKSignal>& signals = bench.signals;
    const SurveyedWalk& surveyed = bench.surveyed;
    const Input& honest = *bench.honest;
    const Part& whole = bench.whole;
    const SampleFloor& flat = bench.flat;
    const double end = data.rows.back().time;
    std::printf("\nStage by stage, the whole walk (positions: errors in metres; distance models: |model - true\n"
                "distance| in metres over every reading):\n\n");
    const EngineLocator weightedAverage(data, signals, 0), leastSquares(data, signals, 1);
    const EngineLocator surveyedAverage(data, surveyed.signals, 0);
    long secondsWithReadings = 0;
    for (double t = firstSecondOf(data); t < end; t += 1)
        if (!meanRSSI(signals, t - 1, t).empty()) ++secondsWithReadings;
    std::printf("1 Readings: %zu of %zu kept by the signal log's filters (a listed beacon, below -20 dBm);\n"
                "  %ld of the %zu replayed seconds have readings in the second before them, %.1f a second.\n\n",
                weightedAverage.keptReadings(), signals.size(), secondsWithReadings, secondsOf(data),
                static_cast<double>(signals.size()) / static_cast<double>(std::max(1L, secondsWithReadings)));
    printHeader();
    std::printf("2 distance model\n");
    printErrors("  the parabola not held (rises again)", "default",
                distanceErrors(data, whole, [](int, double r, double) { return unheldDistance(r); }));
    printErrors("  the engine's model, held above -53 dBm", "default",
                distanceErrors(data, whole, [](int, double r, double) { return LKDistanceForRSSI(r); }));
    PathLoss fits[kBlocks];
    for (int k = 0; k < kBlocks; ++k) fits[k] = foldPathLoss(data, k);
    const PathLoss fitted = fitPathLoss(data, [](double) { return true; });
    printErrors(
        "  fitted log-distance model (cross-validated)", "default",
        distanceErrors(data, whole, [&](int, double r, double t) { return fits[blockOf(data, t)].distance(r); }));
    printErrors("  the engine's model, surveyed offsets", "surveyed",
                distanceErrors(data, whole, [&](int anchor, double r, double t) {
                    return LKDistanceForRSSI(r + surveyed.folds[blockOf(data, t)].offsets[anchor - 1]);
                }));
    std::printf("  (fitted on the whole walk: %.1f dBm at 1 m, path-loss exponent %.2f; the engine's model goes\n"
                "  from %.0f dBm at %.2f m to %.0f dBm at %.2f m, an exponent of %.1f)\n",
                fitted.reference, fitted.exponent, kModelVertexRSSI, LKDistanceForRSSI(kModelVertexRSSI), -70.0,
                LKDistanceForRSSI(-70),
                (kModelVertexRSSI + 70) /
                    (10 * std::log10(LKDistanceForRSSI(-70) / LKDistanceForRSSI(kModelVertexRSSI))));

    std::printf("3 locator, the readings of the second before each answer\n");
    printRow("  baseline", "default", baselineScore);
    const Score locatorScore = evaluateEach(data, signals, whole, [&](double t) { return weightedAverage.at(t); });
    printRow("  weighted average (1/d of the 3 strongest)", "default", locatorScore);
    printRow("  least squares", "default",
             evaluateEach(data, signals, whole, [&](double t) { return leastSquares.at(t); }));
    printRow("  weighted average, parabola not held", "default", evaluateEach(data, signals, whole, [&](double t) {
                 return centroid(data, loudestFirst(meanRSSI(signals, t - 1, t)), 3,
                                 [](double r) { return 1 / unheldDistance(r); });
             }));
    printRow("  weighted average, fitted model (diagnosis)", "default",
             evaluateEach(data, signals, whole, [&](double t) {
                 const PathLoss& fit = fits[blockOf(data, t)];
                 return centroid(data, loudestFirst(meanRSSI(signals, t - 1, t)), 3,
                                 [&](double r) { return 1 / fit.distance(r); });
             }));
    auto particleLikelihood = [&](const std::vector<LKSignal>& s, double t) {
        // One particle update alone: the product of the beacons' densities,
        // normal around each beacon with deviation d(r), peaks at their
        // centroid weighted 1 / d(r)^2; the three strongest always weigh in,
        // the others above -75 dBm.
        auto order = loudestFirst(meanRSSI(s, t - 1, t));
        std::size_t count = 0;
        while (count < order.size() && (count < 3 || order[count].second > kParticleWeakRSSI)) ++count;
        return centroid(data, order, count, [](double r) { return 1 / std::pow(LKDistanceForRSSI(r), 2); });
    };
    printRow("  one particle update, no prior (diagnosis)", "default",
             evaluateEach(data, signals, whole, [&](double t) { return particleLikelihood(signals, t); }));
    printRow("  baseline", "surveyed",
             evaluateEachSurveyed(data, surveyed, whole,
                                  [&](const std::vector<LKSignal>& s, double t) { return baselineAt(data, s, t); }));
    printRow("  weighted average (1/d of the 3 strongest)", "surveyed",
             evaluateEach(data, surveyed.signals, whole, [&](double t) { return surveyedAverage.at(t); }));
    printRow("  one particle update, no prior (diagnosis)", "surveyed",
             evaluateEachSurveyed(data, surveyed, whole, particleLikelihood));

    std::printf("4 smoother, before the filters\n");
    const Score smootherScore = evaluate(data, honest, particle("particle", filtersOff), whole);
    printRow("  particle", "default", smootherScore);
    printRow("  running average", "default", evaluate(data, honest, {"running average", 0, 0, filtersOff}, whole));
    const Score surveyedSmoother = evaluateSurveyed(data, surveyed, particle("particle", filtersOff), whole);
    printRow("  particle", "surveyed", surveyedSmoother);

    std::printf("5 filters: exclusion zones (none on this map), movement (dead band minDistanceChange, default 2 m)\n");
    printRow("  particle: the engine's answer (kit default)", "default", defaultScore);
    const Score surveyedDefault = evaluateSurveyed(data, surveyed, bench.kitDefault, whole);
    printRow("  particle: the engine's answer (kit default)", "surveyed", surveyedDefault);

    std::printf("6 provider: through the kit, fixes as OVLocation in map units about once a second (seeds 1-%d)\n",
                kProviderSeeds);
    const Score providerScore = evaluateProvider(walkOf(data, signals, bench.compassOnly), flat, 1.0, kProviderSeeds);
    printRow("  beacon location provider (kit default)", "default", providerScore);

    const Outline outline(data.outline);
    std::printf(
        "\nFixes outside the flat's outline (seed 1): locator %.0f %%, smoother %.0f %%, engine %.0f %%, provider\n"
        "%.0f %%, baseline %.0f %%. Seconds in which the engine's dot did not move: %.0f %% (before the filters\n"
        "%.0f %%); the true position stood still (moved under 0.1 m) in %.0f %% of them.\n",
        100 * outline.outside(locatorScore.fixes), 100 * outline.outside(smootherScore.fixes),
        100 * outline.outside(defaultScore.fixes), 100 * outline.outside(providerScore.fixes),
        100 * outline.outside(baselineScore.fixes), 100 * heldShare(defaultScore.fixes),
        100 * heldShare(smootherScore.fixes), 100 * stillShare(defaultScore));
    std::printf("Against the baseline on the same seconds, each stage's answer:\n");
    printAgainstBaseline("  weighted-average locator", locatorScore, baselineScore);
    printAgainstBaseline("  particle smoother before the filters", smootherScore, baselineScore);
    printAgainstBaseline("  the engine's answer", defaultScore, baselineScore);
    printAgainstBaseline("  the engine's answer, surveyed", surveyedDefault, baselineScore);
}

// The configurations the defaults were weighed against.
std::vector<ReplayConfiguration> candidates(const Bench& bench) {
    return {
        bench.kitDefault,
        particle("particle, learning off", [](LKConfig& c) { c.particleSlamEnabled = false; }),
        particle("particle, minDistanceChange 0", [](LKConfig& c) { c.minDistanceChange = 0; }),
        particle("particle, stationary noise 1.2 m", [](LKConfig& c) { c.particleStationaryNoise = 1.2; }),
        {"running average / weighted average", 0, 0, {}},
        {"Kalman / weighted average", 0, 2, {}},
    };
}

// The candidates scored where no tuning looked; answers the best row (least
// median plus 75th percentile) and its name, for the picture.
std::pair<Score, std::string> printScoredPart(const Bench& bench) {
    const Dataset& data = bench.data;
    const Part& scoring = bench.scoring;
    std::printf("\nScored on %s only (tuning, --tune, looks at blocks 1, 3 and 5):\n\n", scoring.name.c_str());
    printHeader();
    printRow("baseline", "default", bench.baseline(bench.signals, scoring));
    Score best;
    std::string bestName;
    double bestSum = INFINITY;
    for (const ReplayConfiguration& configuration : candidates(bench)) {
        Score plain = evaluate(data, *bench.honest, configuration, scoring);
        Score calibrated = evaluateSurveyed(data, bench.surveyed, configuration, scoring);
        printRow(configuration.name, "default", plain);
        printRow(configuration.name, "surveyed", calibrated);
        for (auto* score : {&plain, &calibrated}) {
            ErrorStatistics e = errorStatistics(score->errors());
            if (e.median + e.p75 < bestSum) {
                bestSum = e.median + e.p75;
                best = *score;
                bestName = configuration.name + (score == &plain ? ", default" : ", surveyed");
            }
        }
    }
    const SimulatedWalk walk = walkOf(data, bench.signals, bench.compassOnly);
    printRow("beacon location provider (kit default)", "provider",
             evaluateProvider(walk, bench.flat, 1.0, kProviderSeeds, {}, scoring.contains));
    printRow(
        "provider, minDistanceChange 0.5 m", "provider",
        evaluateProvider(
            walk, bench.flat, 1.0, kProviderSeeds, [](LKConfig& c) { c.minDistanceChange = 0.5; }, scoring.contains));
    return {best, bestName};
}

void printInSample(const Bench& bench) {
    const Dataset& data = bench.data;
    const std::vector<ReplayConfiguration> configurations = candidates(bench);
    const Part& whole = bench.whole;
    const std::vector<LKMotion>& compassOnly = bench.compassOnly;
    const Survey everywhere = fitSurvey(data, [](double) { return true; });
    const Input inSample = makeInput(data, "in-sample", signalsOf(data, &everywhere), compassOnly);
    std::printf(
        "\nFor reference only, offsets fitted on the whole walk and scored on it (in-sample, not fair):%s dB\n\n",
        offsetsText(everywhere).c_str());
    printHeader();
    for (std::size_t i = 0; i < 2; ++i)
        printRow(configurations[i].name, inSample.name, evaluate(data, inSample, configurations[i], whole));
}

void printSimulated(const Bench& bench) {
    const std::vector<ReplayConfiguration> configurations = candidates(bench);
    std::printf("\nThe demo's simulated walk (sample floor, route graph; coverage over every replayed second):\n\n");
    printHeader();
    {
        const SampleFloor floor = SampleFloor::standard();
        const SimulatedWalk walk = WalkSimulator(floor).simulate(floor.route());
        WalkReplay replay;
        replay.addMap(kMapKey, floor.beacons(), &floor.routeGraph(), 0, floor.width(), floor.height());
        replay.setLogs(walk.signals, walk.motion, walk.path, kMapKey, walk.start, walk.end);
        for (const ReplayConfiguration& configuration : configurations)
            printRow(configuration.name, "simulated", evaluateSimulated(replay, configuration));
        printRow("beacon location provider (kit default)", "simulated",
                 evaluateProvider(walk, floor, 0.1, kProviderSeeds));
    }
}

void printMissedSeconds(const Bench& bench) {
    const double start = bench.data.rows.front().time;
    Score plain = evaluate(bench.data, *bench.honest, bench.kitDefault, bench.whole, 1);
    std::printf("\nSeconds with readings but no fix, kit default, default input, seed 1: %zu of %ld",
                plain.missedSeconds.size(), plain.secondsWithReadings);
    for (std::size_t i = 0; i < plain.missedSeconds.size() && i < 12; ++i)
        std::printf("%s%.0f", i ? ", " : " (at ", plain.missedSeconds[i] - start);
    std::printf("%s\n", plain.missedSeconds.empty() ? "" : plain.missedSeconds.size() > 12 ? ", ... s)" : " s)");
}

void writePicture(const Bench& bench, const Score& best, const std::string& bestName,
                  const std::filesystem::path& picturePath) {
    const SampleFloor& flat = bench.flat;
    WalkPicture picture;
    picture.title = "Recorded walk (Kolakowski 2021, CC BY 4.0): blocks 2 and 4";
    picture.truePath = best.truth;
    picture.estimatedPath = best.fixes;
    picture.estimateName = bestName;
    picture.medianError = errorStatistics(best.errors()).median;
    picture.pixelsPerMetre = 70;
    std::string error;
    if (picture.write(flat, picturePath.string(), &error))
        std::printf("\nPicture of the best row scored on blocks 2 and 4 (true track, fixes of %s, seed 1): %s\n",
                    bestName.c_str(), std::filesystem::absolute(picturePath).lexically_normal().c_str());
    else std::printf("\nCould not write %s: %s\n", picturePath.c_str(), error.c_str());
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder;
    std::filesystem::path picturePath = std::filesystem::path(argv[0]).parent_path() / "accuracy-walk.png";
    bool tune = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--tune") tune = true;
        else if (argument == "--picture" && i + 1 < argc) picturePath = argv[++i];
        else folder = argument;
    }
    if (folder.empty()) {
        if (const char* env = std::getenv("ORVANE_BENCH_DATA"); env && *env) folder = env;
        else folder = std::filesystem::path(ORVANE_SOURCE_DIR) / ".." / "shared" / "data" / "ble-rss-calib2021";
    }
    folder = folder.lexically_normal();

    std::printf("Accuracy benchmark: a recorded BLE walk replayed through the positioning engine\n");
    if (!std::filesystem::is_directory(folder)) {
        std::printf("Skipped: no data at %s (give the folder as the argument or in ORVANE_BENCH_DATA).\n",
                    folder.c_str());
        return 0;
    }
    Dataset data;
    std::string problem;
    if (!load(folder, data, problem)) {
        std::printf("Skipped: %s in %s.\n", problem.c_str(), folder.c_str());
        return 0;
    }
    // The kit's road keeps what it stores in a container of its own.
    const std::filesystem::path container =
        std::filesystem::temp_directory_path() / ("orvane-accuracy-" + std::to_string(::getpid()));
    foundation::Container::setRootPath(container.string());

    const Bench bench(data);
    printIntroduction(bench, folder);
    printBoundaryChecks(data, bench.signals, bench.forward, bench.backward);
    if (tune) {
        printTuning(bench);
    } else {
        const auto [baselineScore, defaultScore] = printWholeWalk(bench);
        printStages(bench, baselineScore, defaultScore);
        const auto [best, bestName] = printScoredPart(bench);
        printInSample(bench);
        printSimulated(bench);
        printMissedSeconds(bench);
        writePicture(bench, best, bestName, picturePath);
    }
    std::error_code ignored;
    std::filesystem::remove_all(container, ignored);
    return 0;
}
