#pragma once

// What the SVG reader's tests share: the reader's log captured, documents
// read from text, and the layers of a one-shape document.

#include "EmbeddedLibs/svgreader/SVGDocument.h"
#include "EmbeddedLibs/svgreader/SVGLog.h"
#include "Platform/Foundation/Data.h"
#include "Platform/UI/Layers/ShapeLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace svgtesting {

class CapturedLog : public SVGLog {
public:
    std::vector<std::string> messages;

    std::size_t count(std::string_view message) const {
        return static_cast<std::size_t>(std::count(messages.begin(), messages.end(), message));
    }

protected:
    void write(const std::string& message) override { messages.push_back(message); }
};

// Installs a capturing log for the test.
class SVGReaderTest : public ::testing::Test {
protected:
    SVGLog::Scope logScope_{std::make_shared<CapturedLog>()};
    CapturedLog& log() { return static_cast<CapturedLog&>(*logScope_); }
};

inline std::shared_ptr<OV_SVGDocument> read(std::string_view svg) {
    return OV_SVGDocument::documentWithData(foundation::Data::fromString(svg));
}

// A document of 200 by 200 around `body`.
inline std::string svgAround(std::string_view body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"200\">" + std::string(body) + "</svg>";
}

// The layer of the one shape of `body`; nullptr (a failure) when there is none.
inline std::shared_ptr<ui::ShapeLayer> shapeLayerOf(std::string_view body) {
    const auto document = read(svgAround(body));
    if (!document) {
        ADD_FAILURE() << "not read: " << body;
        return nullptr;
    }
    const auto& layers = document->layerTree()->sublayers();
    if (layers.size() != 1) {
        ADD_FAILURE() << layers.size() << " layers for " << body;
        return nullptr;
    }
    return std::dynamic_pointer_cast<ui::ShapeLayer>(layers.front());
}

} // namespace svgtesting
