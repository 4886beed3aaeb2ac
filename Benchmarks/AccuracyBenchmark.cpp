// How well the positioning engine places a device that really moved: a
// public BLE walk replayed with LKWalkthroughRun, each position scored
// against the true position recorded at the same moment. The engine sees only
// what a phone would have (readings, compass, no steps); a site survey on the
// first third of the walk gives per-anchor RSSI offsets, scored on the rest.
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
// fields one at a time, scored on the first third of the walk only.

#include "EmbeddedLibs/DuzadoveZev/LKRSSIModel.h"
#include "Samples/WalkSimulator/WalkPicture.h"
#include "Samples/WalkSimulator/WalkReplay.h"
#include "Samples/WalkSimulator/WalkSimulator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

using namespace samples;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMapKey = 1;
constexpr int kSeeds = 10;
// The first row's time on the logs' clock. The rows lie 1/3 s apart, so each
// second that the replay asks for falls 1 ms after every third row slot.
constexpr double kClockOrigin = 999.999;
constexpr double kRowTolerance = 0.05;    // s: a row this close to a replayed second was recorded at it
constexpr double kMotionRate = 20;        // synthesised device-motion samples per second
constexpr double kMovingSpeed = 0.05;     // m/s: faster than this between two rows counts as walking
constexpr double kStepFrequency = 1.8;    // Hz of the synthesised steps
constexpr double kStepAcceleration = 0.2; // g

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

// Per-anchor RSSI offsets of a site survey: over the rows before until, the
// median of what the engine's RSSI model expects at the true distance minus
// what was heard, in whole decibels as the beacon placemarks hold them.
struct Survey {
    double offsets[6] = {};
    int readings[6] = {};
};

Survey fitSurvey(const Dataset& data, double until) {
    Survey survey;
    for (int b = 0; b < 6; ++b) {
        auto anchor = std::find_if(data.anchors.begin(), data.anchors.end(),
                                   [b](const FloorBeacon& a) { return a.number == b + 1; });
        if (anchor == data.anchors.end()) continue;
        std::vector<double> corrections;
        for (const Row& r : data.rows) {
            if (r.time >= until || !r.heard[b]) continue;
            double distance = LKPointDistance(r.point, anchor->point);
            corrections.push_back(LKRSSIForDistance(distance) - r.rssi[b]);
        }
        survey.readings[b] = static_cast<int>(corrections.size());
        if (!corrections.empty()) survey.offsets[b] = std::round(errorStatistics(corrections).median);
    }
    return survey;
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

Input makeInput(const Dataset& data, std::string name, const std::vector<LKSignal>& signals,
                const std::vector<LKMotion>& motion) {
    Input input{std::move(name), std::make_unique<WalkReplay>(), {}};
    std::vector<LKPathPoint> path;
    for (const Row& r : data.rows) path.push_back({r.time, r.point, kMapKey});
    input.replay->addMap(kMapKey, data.anchors, nullptr, 0, data.maxX, data.maxY);
    // The logs start on the whole second before the first row, so the particle
    // smoother's slices end where the replayed seconds do.
    input.replay->setLogs(signals, motion, path, kMapKey, std::floor(data.rows.front().time), data.rows.back().time);
    for (const LKSignal& s : signals) input.readingTimes.push_back(s.timestamp);
    return input;
}

// The replayed seconds t with from <= t < to are scored.
struct Part {
    double from;
    double to;
};

// What a configuration achieved on one input and part, over several seeds.
struct Score {
    std::vector<double> errors;        // of every scored second with a fix, all seeds together
    std::vector<double> seedMedians;   // the median error of each seed
    long secondsWithReadings = 0;      // replayed seconds with a reading in the second before them
    long secondsWithFix = 0;           // of them, those answered with a fix on the walk's map
    double microseconds = 0;           // replay time per replayed second, mean over the seeds
    std::vector<LKPoint> fixes;        // the first seed's fixes at the scored seconds, in order
    std::vector<LKPoint> truth;        // the true track of the part
    std::vector<double> missedSeconds; // the first seed's seconds with readings but no fix
    double coverage() const {
        return secondsWithReadings ? static_cast<double>(secondsWithFix) / static_cast<double>(secondsWithReadings) : 0;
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

Score evaluate(const Dataset& data, const Input& input, const ReplayConfiguration& configuration, Part part,
               int seeds = kSeeds) {
    Score score;
    for (const Row& r : data.rows)
        if (r.time >= part.from && r.time < part.to) score.truth.push_back(r.point);
    for (int seed = 1; seed <= seeds; ++seed) {
        ReplayReport report = input.replay->run(configuration, static_cast<unsigned>(seed));
        score.microseconds += report.microsecondsPerFix / seeds;
        std::vector<double> errors;
        for (std::size_t k = 0; k < report.calculated.size(); ++k) {
            const double t = report.firstSecond + static_cast<double>(k);
            if (t < part.from || t >= part.to) continue;
            const LKLocation& fix = report.calculated[k];
            const bool isFix = fix.status == LKLocationStatusFix && fix.map == kMapKey;
            if (readingsBefore(input.readingTimes, t)) {
                ++score.secondsWithReadings;
                if (isFix) ++score.secondsWithFix;
                else if (seed == 1) score.missedSeconds.push_back(t);
            }
            const Row* row = rowAt(data, t);
            if (!isFix || !row) continue;
            errors.push_back(LKPointDistance(fix.point, row->point));
            if (seed == 1) score.fixes.push_back(fix.point);
        }
        score.seedMedians.push_back(errorStatistics(errors).median);
        score.errors.insert(score.errors.end(), errors.begin(), errors.end());
    }
    std::sort(score.seedMedians.begin(), score.seedMedians.end());
    return score;
}

// The demo's simulated walk on the sample floor (a walker with steps and a
// noisy compass, beacons with unknown offsets), replayed as the demo does:
// every replayed second with a fix is scored against the simulated true path.
Score evaluateSimulated(const WalkReplay& replay, const ReplayConfiguration& configuration) {
    Score score;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        ReplayReport report = replay.run(configuration, static_cast<unsigned>(seed));
        score.microseconds += report.microsecondsPerFix / kSeeds;
        std::vector<double> errors;
        for (std::size_t k = 0; k < report.calculated.size(); ++k) {
            const LKLocation &fix = report.calculated[k], &truth = report.actual[k];
            ++score.secondsWithReadings;
            if (fix.status != LKLocationStatusFix || fix.map != truth.map) continue;
            ++score.secondsWithFix;
            errors.push_back(LKPointDistance(fix.point, truth.point));
        }
        score.seedMedians.push_back(errorStatistics(errors).median);
        score.errors.insert(score.errors.end(), errors.begin(), errors.end());
    }
    std::sort(score.seedMedians.begin(), score.seedMedians.end());
    return score;
}

void printHeader() {
    std::printf("%-40s %-9s %6s %7s %6s %6s %8s %7s  %s\n", "configuration", "input", "scored", "median", "p75", "p95",
                "coverage", "us/fix", "seed medians min / median / max");
}

void printRow(const std::string& configuration, const std::string& input, const Score& score) {
    ErrorStatistics e = errorStatistics(score.errors);
    const std::vector<double>& m = score.seedMedians;
    std::printf("%-40s %-9s %6zu %7.2f %6.2f %6.2f %7.1f%% %7.1f  %.2f / %.2f / %.2f\n", configuration.c_str(),
                input.c_str(), score.errors.size() / m.size(), e.median, e.p75, e.p95, 100 * score.coverage(),
                score.microseconds, m.front(), errorStatistics(m).median, m.back());
}

ReplayConfiguration particle(std::string name, std::function<void(LKConfig&)> adjust = {}) {
    return {std::move(name), 0, 3, std::move(adjust)};
}

// The kit's defaults before they were chosen on this walk, for comparison.
void previousDefaults(LKConfig& c) {
    c.particleSliceDuration = 1.0;
    c.particleCount = 1000;
    c.particleStationaryNoise = 0.5;
    c.particleMovingNoiseCompass = 1.0;
    c.particleMovingNoiseNoCompass = 2.5;
    c.particleHeadingNoise = kPi / 2;
    c.particleSlamEnabled = true;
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
    for (double v : {0.1, 0.2, 0.3, 0.5, 0.8, 1.2, 1.6, 2.0, 3.0})
        add("particleStationaryNoise", v, [](LKConfig& c, double x) { c.particleStationaryNoise = x; });
    for (double v : {0.5, 1.0, 1.5, 2.5})
        add("particleMovingNoiseNoCompass", v, [](LKConfig& c, double x) { c.particleMovingNoiseNoCompass = x; });
    for (double v : {0.3, 0.6, 1.0, 1.5})
        add("particleMovingNoiseCompass", v, [](LKConfig& c, double x) { c.particleMovingNoiseCompass = x; });
    for (double v : {kPi / 8, kPi / 4, kPi / 2, kPi})
        add("particleHeadingNoise", v, [](LKConfig& c, double x) { c.particleHeadingNoise = x; });
    for (double v : {250.0, 500.0, 1000.0, 2000.0})
        add("particleCount", v, [](LKConfig& c, double x) { c.particleCount = static_cast<int>(x); });
    for (double v : {0.5, 1.0, 2.0, 3.0})
        add("particleSliceDuration", v, [](LKConfig& c, double x) { c.particleSliceDuration = x; });
    for (double v : {0.0, 1.0})
        add("particleSlamEnabled", v, [](LKConfig& c, double x) { c.particleSlamEnabled = x != 0; });
    for (double v : {2.0, 3.0, 4.0, 6.0})
        add("particleBeaconsToUse", v, [](LKConfig& c, double x) { c.particleBeaconsToUse = static_cast<int>(x); });
    for (double v : {0.0, 0.5, 1.0, 2.0})
        add("minDistanceChange", v, [](LKConfig& c, double x) { c.minDistanceChange = x; });
    // The fields that mattered above, together.
    for (bool learning : {true, false})
        for (double stationary : {0.5, 1.2, 1.6, 2.0})
            for (double noCompass : {1.0, 2.5}) {
                char name[64];
                std::snprintf(name, sizeof name, "learning %s, stationary %g, no compass %g", learning ? "on" : "off",
                              stationary, noCompass);
                settings.push_back({name, [=](LKConfig& c) {
                                        c.particleSlamEnabled = learning;
                                        c.particleStationaryNoise = stationary;
                                        c.particleMovingNoiseNoCompass = noCompass;
                                    }});
            }
    return settings;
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

    const double start = data.rows.front().time, end = data.rows.back().time;
    const double surveyEnd = start + (end - start) / 3;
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

    const std::vector<LKSignal> signals = signalsOf(data, nullptr);
    const Survey survey = fitSurvey(data, surveyEnd);
    const std::vector<LKSignal> surveyedSignals = signalsOf(data, &survey);
    double noSteps = 0, walkingShare = 0;
    const std::vector<LKMotion> compassOnly = motionOf(data, 0, false, &noSteps);
    const double forward = agreement(data, 0), backward = agreement(data, kPi);
    const double trueTurn = backward > forward ? kPi : 0;
    const std::vector<LKMotion> trueSteps = motionOf(data, trueTurn, true, &walkingShare);

    std::printf("Data: %s\n", folder.c_str());
    std::printf("      BLE RSS dataset for fingerprinting radio map calibration, M. Kolakowski, "
                "doi 10.5281/zenodo.5457591, CC BY 4.0\n");
    std::printf("Map:  %.2f m x %.2f m (layout), anchors 1-6 as beacons 1-6\n", data.maxX, data.maxY);
    std::printf("Walk: %.0f s, %.1f m, %zu rows, %zu readings; %d gaps of over 1 s without a row (longest %.0f s)\n\n",
                end - start, distance, data.rows.size(), signals.size(), gaps, longestGap);
    std::printf(
        "Input of the default rows: the readings, and a 20 Hz motion log whose compass is the recorded heading\n"
        "      and which holds no steps: a phone riding a wheeled robot counts none, so its pedometer reports\n"
        "      standing. Nothing of the true track reaches the engine.\n"
        "Input 'truesteps' (for comparison only, not fair): steps whenever the true position moves faster than\n"
        "      %.2f m/s (%.0f %% of the time), compass turned by %.0f deg to the true direction of travel.\n"
        "Input 'surveyed': the default input with each anchor's readings raised by its offset, fitted on the\n"
        "      first third of the walk (before %.0f s) as a deployer's site survey would: the median of model\n"
        "      RSSI at the true distance minus heard RSSI, whole decibels:",
        kMovingSpeed, walkingShare * 100, trueTurn * 180 / kPi, surveyEnd - start);
    for (int b = 0; b < 6; ++b) std::printf(" %d: %+.0f", b + 1, survey.offsets[b]);
    std::printf(" dB.\n\n");

    std::printf("Scoring: the engine is asked once a second (LKWalkthroughRun), 1 ms after every third row of the\n"
                "      walk; an answer is scored against the true position of the row recorded at that time (no\n"
                "      interpolation, so seconds inside the walk's gaps are not scored). Coverage: the seconds with\n"
                "      readings in the second before them that the engine answers with a fix. Every row is run\n"
                "      with engine seeds 1-%d: errors (m) over all of them together, and the spread of the\n"
                "      seeds' median errors.\n\n",
                kSeeds);

    const Input honest = makeInput(data, "default", signals, compassOnly);
    const Input surveyed = makeInput(data, "surveyed", surveyedSignals, compassOnly);
    const Input cheating = makeInput(data, "truesteps", signals, trueSteps);
    const Part whole{-1e9, 1e9}, surveyPart{-1e9, surveyEnd}, rest{surveyEnd, 1e9};

    if (tune) {
        std::printf("Tuning on the first third only (the survey's part), one field at a time from the kit's\n"
                    "default configuration:\n\n");
        printHeader();
        for (const ReplayConfiguration& configuration : standardConfigurations()) {
            printRow(configuration.name, "default", evaluate(data, honest, configuration, surveyPart));
            printRow(configuration.name, "surveyed", evaluate(data, surveyed, configuration, surveyPart));
        }
        for (const Setting& setting : sweep()) {
            ReplayConfiguration configuration = particle(setting.name, setting.apply);
            printRow(setting.name, "default", evaluate(data, honest, configuration, surveyPart));
            printRow(setting.name, "surveyed", evaluate(data, surveyed, configuration, surveyPart));
        }
        return 0;
    }

    std::printf("The whole walk, every smoother and locator with the kit's default configuration:\n\n");
    printHeader();
    for (const ReplayConfiguration& configuration : standardConfigurations())
        printRow(configuration.name, "default", evaluate(data, honest, configuration, whole));
    printRow("particle / weighted average", "truesteps", evaluate(data, cheating, particle("particle"), whole));

    std::printf("\nThe last two thirds of the walk (after %.0f s, not used by the survey nor by tuning):\n\n",
                surveyEnd - start);
    printHeader();
    const std::vector<ReplayConfiguration> configurations = {
        particle("particle, kit default"),
        particle("particle, learning off", [](LKConfig& c) { c.particleSlamEnabled = false; }),
        particle("particle, previous default", previousDefaults),
        particle("particle, previous default, learning off",
                 [](LKConfig& c) {
                     previousDefaults(c);
                     c.particleSlamEnabled = false;
                 }),
        {"running average / weighted average", 0, 0, {}},
        {"accelerometer / weighted average", 0, 1, {}},
        {"Kalman / weighted average", 0, 2, {}},
    };
    // The picture shows the row with the least median plus 75th percentile.
    Score best;
    std::string bestName;
    double bestSum = INFINITY;
    for (const ReplayConfiguration& configuration : configurations) {
        for (const Input* input : {&honest, &surveyed}) {
            Score score = evaluate(data, *input, configuration, rest);
            printRow(configuration.name, input->name, score);
            ErrorStatistics e = errorStatistics(score.errors);
            if (e.median + e.p75 < bestSum) {
                bestSum = e.median + e.p75;
                best = score;
                bestName = configuration.name + ", " + input->name;
            }
        }
    }

    // What a survey of the whole flat could give at best: offsets fitted on
    // the very rows that are scored.
    const Survey everywhere = fitSurvey(data, end + 1);
    const Input inSample = makeInput(data, "in-sample", signalsOf(data, &everywhere), compassOnly);
    std::printf("\nFor reference only, offsets fitted on the whole walk (in-sample, not a fair score):");
    for (int b = 0; b < 6; ++b) std::printf(" %d: %+.0f", b + 1, everywhere.offsets[b]);
    std::printf(" dB\n\n");
    printHeader();
    for (std::size_t i = 0; i < 2; ++i)
        printRow(configurations[i].name, inSample.name, evaluate(data, inSample, configurations[i], rest));
    printRow(configurations[4].name, inSample.name, evaluate(data, inSample, configurations[4], rest));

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
    }

    Score plain = evaluate(data, honest, configurations.front(), whole, 1);
    std::printf("\nSeconds with readings but no fix, kit default, default input, seed 1: %zu of %ld",
                plain.missedSeconds.size(), plain.secondsWithReadings);
    for (std::size_t i = 0; i < plain.missedSeconds.size() && i < 12; ++i)
        std::printf("%s%.0f", i ? ", " : " (at ", plain.missedSeconds[i] - start);
    std::printf("%s\n", plain.missedSeconds.empty() ? "" : plain.missedSeconds.size() > 12 ? ", ... s)" : " s)");

    WalkPicture picture;
    picture.title = "Recorded walk (Kolakowski 2021, CC BY 4.0): last two thirds";
    picture.truePath = best.truth;
    picture.estimatedPath = best.fixes;
    picture.estimateName = bestName;
    picture.medianError = errorStatistics(best.errors).median;
    picture.pixelsPerMetre = 70;
    std::vector<LKPoint> outline = data.outline;
    std::vector<FloorBeacon> beacons = data.anchors;
    std::string error;
    if (picture.write(SampleFloor::fromOutline("Flat", outline, beacons), picturePath.string(), &error))
        std::printf("\nPicture of the best row of the last two thirds (true track, fixes of %s, seed 1): %s\n",
                    bestName.c_str(), std::filesystem::absolute(picturePath).lexically_normal().c_str());
    else std::printf("\nCould not write %s: %s\n", picturePath.c_str(), error.c_str());
    return 0;
}
