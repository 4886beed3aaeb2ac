#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/UI/Lists/IndexPath.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

// The older kind of swipe button a table delegate answers from
// editActionsForRowAtIndexPath. Default is the destructive (red) style.
enum class TableViewRowActionStyle { Default = 0, Destructive = 0, Normal = 1 };

// A swipe button with a title and a handler that gets the row's index path.
class TableViewRowAction {
public:
    using Handler = std::function<void(TableViewRowAction& action, const IndexPath& indexPath)>;

    static std::shared_ptr<TableViewRowAction> rowActionWithStyle(TableViewRowActionStyle style,
                                                                  std::optional<std::string> title, Handler handler);

    TableViewRowAction(TableViewRowActionStyle style, std::optional<std::string> title, Handler handler);

    TableViewRowActionStyle style() const { return style_; }
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    std::optional<graphics::Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<graphics::Color> color) { backgroundColor_ = color; }
    const Handler& handler() const { return handler_; }

private:
    TableViewRowActionStyle style_;
    std::optional<std::string> title_;
    std::optional<graphics::Color> backgroundColor_;
    Handler handler_;
};

using TableViewRowActionPtr = std::shared_ptr<TableViewRowAction>;

} // namespace ui
