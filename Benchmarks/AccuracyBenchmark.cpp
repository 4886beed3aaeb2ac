// How well the positioning engine places a device that really moved: a
// public BLE walk replayed with LKWalkthroughRun under every smoother and
// locator, each position scored against the walk's true path.
//
// Input: the "BLE RSS dataset for fingerprinting radio map calibration"
// (M. Kolakowski, Warsaw University of Technology, doi 10.5281/zenodo.5457591,
// CC BY 4.0): a flat of about 9 m x 7 m with six anchors and a robot run of
// about six minutes whose position was tracked by LiDAR. The folder holds
// anchors.csv (id,x,y,z), layout.csv (x,y outline) and test_robot_df.csv
// (index, ts in ns, x, heading in radians, y, rssi_1 ... rssi_6 in dBm, empty
// when not heard; about 3 rows a second).
//
// Usage: AccuracyBenchmark [data folder]
// The folder is the argument, else $ORVANE_BENCH_DATA, else
// ../shared/data/ble-rss-calib2021 beside the repository. Without the data
// the program says so and exits with status 0.

#include "Samples/WalkSimulator/WalkReplay.h"
#include "Samples/WalkSimulator/WalkSimulator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace samples;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMapKey = 1;
constexpr unsigned kEngineSeed = 7;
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
        r.time = (nanoseconds - first) / 1e9;
        for (int b = 0; b < 6; ++b) r.heard[b] = number(row, rssi[b], &r.rssi[b]);
        data.rows.push_back(r);
    }
    if (data.anchors.size() != 6 || data.rows.size() < 2) {
        problem = "the files do not hold six anchors and a walk";
        return false;
    }
    return true;
}

// Share of the moving stretches whose direction of travel lies within 45
// degrees of the recorded heading turned by offset.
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

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder;
    if (argc > 1) {
        folder = argv[1];
    } else if (const char* env = std::getenv("ORVANE_BENCH_DATA"); env && *env) {
        folder = env;
    } else {
        folder = std::filesystem::path(ORVANE_SOURCE_DIR) / ".." / "shared" / "data" / "ble-rss-calib2021";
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

    // The recorded heading is the robot's orientation; its direction of
    // travel is mostly opposite to it, so the compass takes whichever of the
    // two the data agrees with.
    const double forward = agreement(data, 0), backward = agreement(data, kPi);
    const double headingOffset = backward > forward ? kPi : 0;

    const double start = data.rows.front().time, end = data.rows.back().time;
    std::vector<LKSignal> signals;
    std::vector<LKPathPoint> path;
    double distance = 0;
    for (std::size_t i = 0; i < data.rows.size(); ++i) {
        const Row& r = data.rows[i];
        path.push_back({r.time, r.point, kMapKey});
        if (i > 0) distance += LKPointDistance(data.rows[i - 1].point, r.point);
        for (int b = 0; b < 6; ++b)
            if (r.heard[b]) signals.push_back({r.time, beaconIdentifier(b + 1), r.rssi[b]});
    }

    // Device motion at 20 Hz: the compass bearing (clockwise from decreasing
    // y) of the row in force, and steps whenever the robot moves to the next row.
    std::vector<LKMotion> motion;
    std::size_t row = 0;
    int walkingSamples = 0;
    for (long k = 0;; ++k) {
        double t = start + static_cast<double>(k) / kMotionRate;
        if (t > end) break;
        while (row + 1 < data.rows.size() && data.rows[row + 1].time <= t) ++row;
        const Row& r = data.rows[row];
        bool walking = false;
        if (row + 1 < data.rows.size()) {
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

    std::printf("Data: %s\n", folder.c_str());
    std::printf("      BLE RSS dataset for fingerprinting radio map calibration, M. Kolakowski, "
                "doi 10.5281/zenodo.5457591, CC BY 4.0\n");
    std::printf("Map:  %.2f m x %.2f m (layout), anchors 1-6 as beacons 1-6\n", data.maxX, data.maxY);
    int gaps = 0;
    double longestGap = 0;
    for (std::size_t i = 1; i < data.rows.size(); ++i) {
        double gap = data.rows[i].time - data.rows[i - 1].time;
        if (gap > 1) ++gaps;
        longestGap = std::max(longestGap, gap);
    }
    std::printf("Walk: %.0f s, %.1f m, %zu rows, %zu readings; %d gaps of over 1 s without a row "
                "(longest %.0f s)\n",
                end - start, distance, data.rows.size(), signals.size(), gaps, longestGap);
    std::printf("Motion log synthesised at %.0f Hz: compass from the recorded heading%s (travel lies within\n"
                "      45 deg of it in %.0f %% of the moving stretches, of it turned by 180 deg in %.0f %%); "
                "pedometer steps\n      (%.1f Hz, %.1f g) while the true position moves faster than %.2f m/s "
                "(%.0f %% of the time)\n\n",
                kMotionRate, headingOffset != 0 ? " turned by 180 deg" : "", forward * 100, backward * 100,
                kStepFrequency, kStepAcceleration, kMovingSpeed,
                motion.empty() ? 0.0 : 100.0 * walkingSamples / static_cast<double>(motion.size()));

    WalkReplay replay;
    replay.addMap(kMapKey, data.anchors, nullptr, 0, data.maxX, data.maxY);
    replay.setLogs(signals, motion, path, kMapKey, start, end);

    std::printf("Replay (LKWalkthroughRun), one position per second; errors in metres over the seconds with a "
                "fix,\nengine random seed %u:\n\n",
                kEngineSeed);
    std::vector<ReplayReport> reports;
    for (const ReplayConfiguration& configuration : standardConfigurations())
        reports.push_back(replay.run(configuration, kEngineSeed));
    printReportTable(std::cout, reports);
    return 0;
}
