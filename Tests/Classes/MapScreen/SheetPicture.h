#pragma once

// A sheet content at its smallest state in a bottom sheet, in a window of
// `size` points over a grey backdrop, drawn at 2x once it has settled on the
// manual clock (`advance` moves it on).

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/Window.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetAbstractController.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <functional>
#include <memory>

namespace mapscreentests {

inline graphics::ImagePtr sheetPicture(const std::shared_ptr<OVDBottomSheetAbstractController>& content,
                                       graphics::Size size, const std::function<void(double)>& advance) {
    auto window = std::make_shared<ui::Window>(graphics::Rect{{0, 0}, size});
    window->setBackgroundColor(graphics::Color::rgba(0.85, 0.87, 0.9, 1));
    const auto root = std::make_shared<ui::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    const auto sheet = OVDBottomSheetViewController::addSheetController(content, root, true, false);
    sheet->showAtState(1, false, nullptr);
    for (int i = 0; i < 3; ++i) {
        advance(0.5);
        foundation::RunLoop::main().runPendingTasks();
        window->layoutIfNeeded();
    }
    auto picture = ui::Renderer(2).renderView(*window);
    window->setRootViewController(nullptr);
    return picture;
}

} // namespace mapscreentests
