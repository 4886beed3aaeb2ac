// A host that exits with work in flight, as one does that returns from main
// after the kit threw at it: the answers to an API call and to a floor
// plan's fetch, which the loopback server holds, come in while the process
// exits, after its static objects were destroyed, and then a plan is read
// and drawn and a texture of the kit's resources looked up on a thread of
// its own, as the reading queue and the tile workers do. The kit's worker
// threads go on through static destruction; whatever they read must still
// be there. Each kind of work ran once before, so that every static it
// makes exists by then.
//
//   ExitWithWorkInFlight <container directory> <kit resources directory>
//
// Exits 0 once the work in flight is through. A worker that reads a
// destroyed static crashes the process, or finds nothing where it looks
// (exit status 1), surely only once freed memory is overwritten: run it with
// MALLOC_PERTURB_ set and the thread caches off
// (GLIBC_TUNABLES=glibc.malloc.tcache_count=0), or it refuses to run (2).

#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVRequestRetryMiddleware.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Classes/MapSurface/OVSVGMap.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/ImageContext.h"
#include "Samples/EditorService/LoopbackHTTPServer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <thread>

namespace {

const char* const kPlan =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">"
    "<g id=\"rooms\"><rect x=\"10\" y=\"10\" width=\"50\" height=\"40\" fill=\"#ff0000\" stroke=\"#0000ff\"/>"
    "<polygon points=\"100,10 150,10 150,60\" fill=\"rgb(0, 128, 255)\"/><text x=\"20\" y=\"30\">Room</text></g>"
    "<g id=\"walls\"><path d=\"M10 80 L90 80 C95 85 100 90 110 80 Z\" fill=\"none\" stroke=\"green\"/></g>"
    "</svg>";

// Sees each result at the end of the middleware chain, on the worker that
// runs the chain.
class ResultWitness : public OVBlockMiddleware {
public:
    std::string identifier() const override { return "ResultWitness"; }
    // Waits until `count` results went through the chain in all.
    void waitForResults(int count) const {
        while (results_.load() < count) results_.wait(results_.load());
    }

protected:
    Postflight defaultPostflight() const override {
        return [this](const net::URLRequest&, OVResponseObject&, net::URLResponsePtr&, foundation::ErrorPtr&) {
            ++results_;
            results_.notify_all();
            return true;
        };
    }

private:
    mutable std::atomic<int> results_{0};
};

// What the process leaves in flight when it exits; made once in main and
// never destroyed, as the kit's workers may reach it during exit.
struct InFlight {
    samples::LoopbackHTTPServer server;
    std::shared_ptr<samples::Gate> answers = std::make_shared<samples::Gate>();
    OVEditorRequestManagerPtr manager;
    std::shared_ptr<ResultWitness> witness = std::make_shared<ResultWitness>();
};

InFlight& inFlight() {
    static auto* work = new InFlight();
    return *work;
}

// Reads a plan and draws it, as the reading queue and a tile worker do.
bool readAndDraw() {
    const auto map = OVSVGMap::mapWithSVGData(foundation::Data::fromString(kPlan));
    if (map->groups().empty()) return false;
    graphics::ImageContext canvas({200, 100}, false, 2);
    map->drawToContext(canvas.context(), {0, 0, 200, 100});
    return canvas.image() != nullptr;
}

// A fill texture of the kit's resources, as a tile worker looks one up; the
// one looked up at exit was not before, so that it is read from the bundle.
bool lookUpTexture(const char* name) { return OVResources::mapTextureNamed(name, std::nothrow) != nullptr; }

// Ends the exit at once with status 1: a worker found gone what it reads.
[[noreturn]] void failAtExit(const char* what) {
    std::fputs(what, stderr);
    std::_Exit(1);
}

// One API call and one plan fetch; waits for both when `wait`.
void sendWork(const std::string& api, const std::string& plan, bool wait) {
    auto& work = inFlight();
    bool apiDone = false, planDone = false;
    work.manager->sendRequest(
        work.manager->GET(api, nullptr),
        [&apiDone, wait](const OVResponseObject&, const net::URLResponsePtr&, const foundation::ErrorPtr&) {
            if (wait) apiDone = true;
        });
    OVSVGMap::requestForMapWithURL(work.server.baseURL() + plan,
                                   [&planDone, wait](const OVSVGMapPtr&, const foundation::ErrorPtr&) {
                                       if (wait) planDone = true;
                                   });
    if (wait) foundation::RunLoop::main().runUntil([&] { return apiDone && planDone; }, std::chrono::seconds(30));
}

// Set once the held work is under way; a run that stopped before leaves
// nothing to finish. Trivially destroyed, so still there at exit.
std::atomic<bool> workLeftInFlight{false};

// Runs while the process exits, after its static objects are gone:
// lets the held answers come and waits until the chain has seen both, then
// reads and draws a plan and looks up a texture on a thread.
void finishWorkInFlight() {
    if (!workLeftInFlight) return;
    auto& work = inFlight();
    work.answers->open();
    work.witness->waitForResults(4);
    std::thread reader([] {
        if (!readAndDraw()) failAtExit("the plan was not read at exit\n");
        if (!lookUpTexture("tiles")) failAtExit("the kit's texture was not found at exit\n");
    });
    reader.join();
}

// Registered while this file's statics are made, before those of the kit's
// libraries (which come after it in the link): exit runs it once every static
// object of the process is destroyed.
[[maybe_unused]] const bool kFinishesWorkAtExit = std::atexit(finishWorkInFlight) == 0;

// Whether what is freed is overwritten: MALLOC_PERTURB_ fills a freed
// block only once it reaches the allocator's bins, which a block kept in a
// thread's cache does not.
bool freedMemoryIsOverwritten() {
    const char* perturb = std::getenv("MALLOC_PERTURB_");
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return perturb && std::atoi(perturb) != 0 && tunables &&
           std::string_view(tunables).find("glibc.malloc.tcache_count=0") != std::string_view::npos;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return std::fprintf(stderr, "usage: %s CONTAINER_DIRECTORY KIT_RESOURCES_DIRECTORY\n", argv[0]), 2;
    if (!freedMemoryIsOverwritten())
        return std::fputs("run with MALLOC_PERTURB_ set and GLIBC_TUNABLES=glibc.malloc.tcache_count=0\n", stderr), 2;
    foundation::Container::setRootPath(argv[1]);
    foundation::Bundle::setKitResourcesPath(argv[2]);
    auto& work = inFlight();
    const samples::Reply busy{.status = 503, .body = R"({"detail": "busy"})"};
    const samples::Reply plan{.body = kPlan, .contentType = "image/svg+xml"};
    work.server.reply("GET", "/api/busy", busy);
    work.server.reply("GET", "/plan.svg", plan);
    auto held = busy;
    held.holdUntil = work.answers;
    work.server.reply("GET", "/api/held", held);
    held = plan;
    held.holdUntil = work.answers;
    work.server.reply("GET", "/held.svg", held);

    work.manager = OVEditorRequestManager::create(work.server.baseURL());
    OVEditorRequestManager::setManager(work.manager);
    if (auto retry = std::dynamic_pointer_cast<OVRequestRetryMiddleware>(work.manager->middleware().back()))
        retry->setMaxRetryCount(0); // the chain hands every result on at once
    work.manager->addMiddleware(work.witness);

    sendWork("api/busy", "plan.svg", true);
    if (!readAndDraw()) return std::fputs("the plan was not read\n", stderr), 1;
    if (!lookUpTexture("carpet")) return std::fputs("the kit's texture was not found\n", stderr), 1;
    sendWork("api/held", "held.svg", false);
    if (!work.server.waitForRequests(4, std::chrono::seconds(30)))
        return std::fputs("the held requests did not arrive\n", stderr), 1;
    workLeftInFlight = true;
    return 0;
}
