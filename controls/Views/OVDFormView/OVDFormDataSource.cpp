/*
 * Drives a form table from a list of sections and carries the user's edits back into their rows.
 * The factory builds the object, then setUp registers the cell classes, makes the object the
 * table's data source and delegate and starts listening for the keyboard. The row's type picks the
 * cell class, and an edit reported by a cell finds its row through the cell's current index path.
 * Deletion runs through a row action, and a custom row's action receives the point last recorded
 * by the tap gesture.
 */
#include "controls/Views/OVDFormView/OVDFormDataSource.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ClassName.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Lists/TableViewRowAction.h"
#include "Platform/UI/Text/Keyboard.h"
#include "Platform/UI/Views/Window.h"
#include "controls/Views/OVDFormView/Categories/ResponderFindFirst.h"
#include "controls/Views/OVDFormView/Categories/TableViewOVDFormView.h"
#include "controls/Views/OVDFormView/Cells/OVDFormCustomTableViewCell.h"
#include "controls/Views/OVDFormView/Cells/OVDFormSegmentControlTableViewCell.h"
#include "controls/Views/OVDFormView/Cells/OVDFormSubtitleTableViewCell.h"
#include "controls/Views/OVDFormView/Cells/OVDFormSwitchTableViewCell.h"
#include "controls/Views/OVDFormView/Cells/OVDFormTextFieldTableViewCell.h"
#include "controls/Views/OVDFormView/Cells/OVDFormTextViewTableViewCell.h"
#include "controls/Views/OVDFormView/Rows/OVDFormCustomRow.h"
#include "controls/Views/OVDFormView/Rows/OVDFormSegmentRow.h"
#include "controls/Views/OVDFormView/Rows/OVDFormSwitchRow.h"
#include "controls/Views/OVDFormView/Rows/OVDFormTextFieldRow.h"
#include "controls/Views/OVDFormView/Rows/OVDFormTextViewRow.h"

#include <algorithm>

namespace {

constexpr const char* kKeyboardWillShow = "UIKeyboardWillShowNotification";
constexpr const char* kKeyboardWillChangeFrame = "UIKeyboardWillChangeFrameNotification";
constexpr const char* kKeyboardWillHide = "UIKeyboardWillHideNotification";

// A broken precondition is logged and the caller goes on with its own fallback. The message is
// passed as an argument, so a percent sign in it is not read as a format.
void reportFailedPrecondition(const std::string& message) { OVLogError("%s", message.c_str()); }

// The key-window rectangle of a rectangle of the screen.
graphics::Rect screenRectInWindow(const graphics::Rect& rect, const ui::Window* window) {
    // Without a window the rectangle is returned unchanged. Otherwise only the origin moves: a top
    // edge at 500 on the screen is at 400 in a window whose own origin is at 100.
    if (!window) return rect;
    const graphics::Point origin = window->frame().origin;
    return {rect.origin.x - origin.x, rect.origin.y - origin.y, rect.width(), rect.height()};
}

} // namespace

OVDFormDataSource::OVDFormDataSource() {
    throw foundation::Exception("OVDFormView", "OVDFormDataSource-init unsupported. Use "
                                               "`+dataSourceWithTableView:sections:` or "
                                               "`-initWithTableView:sections:` instead");
}

// Only stores its arguments; the table is not connected until setUp runs.
OVDFormDataSource::OVDFormDataSource(const std::shared_ptr<ui::TableView>& tableView,
                                     std::vector<OVDFormSectionPtr> sections)
    : tableView_(tableView), sections_(std::move(sections)) {}

std::shared_ptr<OVDFormDataSource>
OVDFormDataSource::dataSourceWithTableView(const std::shared_ptr<ui::TableView>& tableView,
                                           std::vector<OVDFormSectionPtr> sections) {
    foundation::assertMainThread();
    // The object needs a shared owner before setUp, which hands out sharedSelf as data source,
    // delegate and gesture target.
    auto dataSource = std::make_shared<OVDFormDataSource>(tableView, std::move(sections));
    dataSource->setUp();
    return dataSource;
}

// Takes the keyboard observers back out of the notification center, which would otherwise keep
// their closures.
OVDFormDataSource::~OVDFormDataSource() {
    const auto center = foundation::NotificationCenter::defaultCenter();
    for (const auto& observer : keyboardObservers_) center->removeObserver(observer);
}

void OVDFormDataSource::setUp() {
    const auto table = tableView();
    if (!table) return;
    // The classes are registered before the table gets its data source, so that they are known by
    // the time a cell is dequeued. A new row type with a cell class of its own needs a line here
    // as well as a case in cellForRowAtIndexPath.
    ovd_registerCellClass<OVDFormSubtitleTableViewCell>(*table);
    ovd_registerCellClass<OVDFormTextFieldTableViewCell>(*table);
    ovd_registerCellClass<OVDFormTextViewTableViewCell>(*table);
    ovd_registerCellClass<OVDFormSwitchTableViewCell>(*table);
    ovd_registerCellClass<OVDFormSegmentControlTableViewCell>(*table);
    ovd_registerCellClass<OVDFormCustomTableViewCell>(*table);
    const auto self = sharedSelf<OVDFormDataSource>();
    table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    table->setKeyboardDismissMode(ui::ScrollViewKeyboardDismissMode::Interactive);
    table->addGestureRecognizer(tapGesture());

    // The notification center holds on to the closures, so they capture a weak pointer. A strong
    // one would keep this object alive, and the destructor that removes the observers would never
    // run.
    const std::weak_ptr<OVDFormDataSource> weak = self;
    const auto center = foundation::NotificationCenter::defaultCenter();
    const auto frameWillChange = [weak](const foundation::Notification& notification) {
        if (const auto dataSource = weak.lock()) dataSource->keyboardFrameWillChange(notification);
    };
    // Showing and resizing share one handler, because both come down to fitting the inset to the
    // keyboard's final frame.
    keyboardObservers_ = {
        center->addObserver(kKeyboardWillShow, nullptr, nullptr, frameWillChange),
        center->addObserver(kKeyboardWillChangeFrame, nullptr, nullptr, frameWillChange),
        center->addObserver(kKeyboardWillHide, nullptr, nullptr,
                            [weak](const foundation::Notification& notification) {
                                if (const auto dataSource = weak.lock())
                                    dataSource->keyboardWillDisappear(notification);
                            }),
    };
    // Recorded once, as the inset to return to when the keyboard hides; the table should have its
    // own inset before the data source is made.
    originalContentInset_ = table->contentInset();
}

const std::shared_ptr<ui::TapGestureRecognizer>& OVDFormDataSource::tapGesture() {
    // Created on first use rather than in the constructor, since target and delegate both need
    // sharedSelf. Later calls return the same recognizer.
    if (!tapGesture_) {
        tapGesture_ = std::make_shared<ui::TapGestureRecognizer>(sharedSelf<OVDFormDataSource>(),
                                                                 &OVDFormDataSource::tappedTableView);
        tapGesture_->setDelegate(
            std::static_pointer_cast<ui::GestureRecognizerDelegate>(sharedSelf<OVDFormDataSource>()));
        // Lets touches still reach the table and its cells, so that rows can be selected and
        // controls used while the tap point is recorded.
        tapGesture_->setCancelsTouchesInView(false);
    }
    return tapGesture_;
}

// ---- Sections

std::vector<OVDFormData> OVDFormDataSource::data() const {
    std::vector<OVDFormData> data;
    for (const auto& section : sections()) data.push_back(section->data());
    return data;
}

bool OVDFormDataSource::hasChanges() const {
    for (const auto& section : sections()) {
        // Stops at the first changed row.
        for (const auto& row : section->rows()) {
            if (row->hasChanges()) return true;
        }
    }
    return false;
}

void OVDFormDataSource::insertSection(const OVDFormSectionPtr& section, std::size_t index) {
    foundation::assertMainThread();
    // An index past the end is clamped, so inserting at 7 into three sections appends the new one
    // at 3.
    sections_.insert(sections_.begin() + static_cast<std::ptrdiff_t>(std::min(index, sections_.size())), section);
    reloadTable();
}

void OVDFormDataSource::removeSetionAtIndex(std::size_t index) {
    foundation::assertMainThread();
    // An index out of range is ignored, without a reload.
    if (index >= sections_.size()) return;
    sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(index));
    reloadTable();
}

OVDFormSectionPtr OVDFormDataSource::sectionAtIndex(std::size_t index) const {
    return index < sections_.size() ? sections_[index] : nullptr;
}

OVDFormRowPtr OVDFormDataSource::rowAt(const ui::IndexPath& indexPath) const {
    // A negative section needs no check of its own: the cast turns -1 into the largest size_t,
    // which sectionAtIndex rejects. The row is tested for its sign before its own cast. A path
    // that leads nowhere gives null, and callers depend on that.
    const auto section = sectionAtIndex(static_cast<std::size_t>(indexPath.section));
    if (!section || indexPath.row < 0) return nullptr;
    const auto& rows = section->rows();
    const auto index = static_cast<std::size_t>(indexPath.row);
    return index < rows.size() ? rows[index] : nullptr;
}

void OVDFormDataSource::reloadTable() {
    if (const auto table = tableView()) table->reloadData();
}

// ---- Table data source

int OVDFormDataSource::numberOfSectionsInTableView(ui::TableView&) { return static_cast<int>(sections_.size()); }

int OVDFormDataSource::numberOfRowsInSection(ui::TableView&, int section) {
    const auto found = sectionAtIndex(static_cast<std::size_t>(section));
    return found ? static_cast<int>(found->rows().size()) : 0;
}

std::optional<std::string> OVDFormDataSource::titleForHeaderInSection(ui::TableView&, int section) {
    const auto found = sectionAtIndex(static_cast<std::size_t>(section));
    return found ? found->title() : std::nullopt;
}

ui::TableViewCellPtr OVDFormDataSource::cellForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) {
    const auto row = rowAt(indexPath);
    const auto self = sharedSelf<OVDFormDataSource>();
    // Fetches a cell of the given class and fills it from the row. The static cast relies on setUp
    // having registered that class under the same identifier. The class cannot be deduced from an
    // argument, hence the explicit operator() calls below.
    const auto dequeue = [&]<class Cell>() {
        auto cell =
            std::static_pointer_cast<Cell>(tableView.dequeueReusableCellWithIdentifier(Cell::identifier(), indexPath));
        cell->configure(row);
        return cell;
    };
    // A missing row gets a number one past the custom type, so it ends in the default case, where
    // the problem is logged and a plain empty cell keeps the table supplied.
    switch (row ? row->type() : OVDFormRowTypeCustom + 1) {
    case OVDFormRowTypeSubtitle: return dequeue.operator()<OVDFormSubtitleTableViewCell>();
    case OVDFormRowTypeTextField:
    case OVDFormRowTypeSecureTextField: {
        auto cell = dequeue.operator()<OVDFormTextFieldTableViewCell>();
        // Set on each dequeue, because the cell may be new and have no delegate yet.
        cell->setDelegate(std::static_pointer_cast<OVDFormTextFieldTableViewCellDelegate>(self));
        return cell;
    }
    case OVDFormRowTypeTextView: {
        auto cell = dequeue.operator()<OVDFormTextViewTableViewCell>();
        cell->setDelegate(std::static_pointer_cast<OVDFormTextViewTableViewCellDelegate>(self));
        return cell;
    }
    case OVDFormRowTypeSwitch: {
        auto cell = dequeue.operator()<OVDFormSwitchTableViewCell>();
        cell->setDelegate(std::static_pointer_cast<OVDFormSwitchTableViewCellDelegate>(self));
        return cell;
    }
    case OVDFormRowTypeSegment: {
        auto cell = dequeue.operator()<OVDFormSegmentControlTableViewCell>();
        cell->setDelegate(std::static_pointer_cast<OVDFormSegmentControlTableViewCellDelegate>(self));
        return cell;
    }
    case OVDFormRowTypeCustom: return dequeue.operator()<OVDFormCustomTableViewCell>();
    default: reportFailedPrecondition("Invalid Row type passed"); return std::make_shared<ui::TableViewCell>();
    }
}

// Decides for both canEditRowAtIndexPath and editingStyleForRowAtIndexPath, so the two answers
// agree. The row must allow deletion and its section must supply a block that is not empty.
bool OVDFormDataSource::canDeleteRow(const ui::IndexPath& indexPath) const {
    const auto row = rowAt(indexPath);
    if (!row || !row->canBeDeleted()) return false;
    // A section that does not offer a delete block has no deletable rows.
    const auto block = sectionAtIndex(static_cast<std::size_t>(indexPath.section))->deleteRowBlock();
    return block && *block;
}

bool OVDFormDataSource::canEditRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    return canDeleteRow(indexPath);
}

// Does nothing, because the row action's handler performs the deletion.
void OVDFormDataSource::commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle, const ui::IndexPath&) {}

// ---- Table delegate

double OVDFormDataSource::heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // Only text-view rows are measured; the others get their height from their constraints. The
    // text is measured at the table's width less TextViewRowMargins, and defaultRowHeight_ is the
    // floor: with a floor of 44, a text needing 30 gets 44 and one needing 90 gets 90.
    const auto textViewRow = std::dynamic_pointer_cast<OVDFormTextViewRow>(rowAt(indexPath));
    if (!textViewRow) return ui::TableViewAutomaticDimension;
    const double width = tableView.frame().width() - TextViewRowMargins;
    return std::max(textViewRow->heightOfRowConstrainedToWidth(width), defaultRowHeight_);
}

ui::TableViewCellEditingStyle OVDFormDataSource::editingStyleForRowAtIndexPath(ui::TableView&,
                                                                               const ui::IndexPath& indexPath) {
    return canDeleteRow(indexPath) ? ui::TableViewCellEditingStyle::Delete : ui::TableViewCellEditingStyle::None;
}

std::vector<ui::TableViewRowActionPtr> OVDFormDataSource::editActionsForRowAtIndexPath(ui::TableView& tableView,
                                                                                       const ui::IndexPath&) {
    // The action may outlive this object or the table, so its handler holds both weakly.
    const std::weak_ptr<OVDFormDataSource> weak = sharedSelf<OVDFormDataSource>();
    const std::weak_ptr<ui::TableView> table = tableView.sharedSelf<ui::TableView>();
    const std::string title = foundation::Bundle::main()->localizedStringForKey("Delete", "", "");
    return {ui::TableViewRowAction::rowActionWithStyle(
        ui::TableViewRowActionStyle::Default, title, [weak, table](ui::TableViewRowAction&, const ui::IndexPath& path) {
            if (const auto dataSource = weak.lock()) dataSource->deleteRow(table, path);
        })};
}

void OVDFormDataSource::deleteRow(const std::weak_ptr<ui::TableView>& tableView, const ui::IndexPath& indexPath) {
    const auto section = sectionAtIndex(static_cast<std::size_t>(indexPath.section));
    const auto row = rowAt(indexPath);
    // The path is looked up again when the action fires, and one that no longer leads to a row is
    // dropped.
    if (!section || !row) return;
    const auto block = section->deleteRowBlock();
    if (!block || !*block) {
        reportFailedPrecondition("For rows to be deleted the section must implement `deleteRowBlock`");
        return;
    }
    // The block runs before the removal, so the index it receives still points at the row in the
    // section.
    const auto index = static_cast<std::size_t>(indexPath.row);
    (*block)(section, index, row);
    // The section must shrink before the table is told. The table compares its row count with the
    // data source's after a deletion, and a mismatch raises an exception, so a failed removal
    // returns without touching the table.
    if (!section->removeRowAtIndex(index)) {
        reportFailedPrecondition("For rows to be deleted the section must implement `removeRowAtIndex:`");
        return;
    }
    if (const auto table = tableView.lock())
        table->deleteRowsAtIndexPaths({indexPath}, ui::TableViewRowAnimation::Automatic);
}

void OVDFormDataSource::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const auto row = rowAt(indexPath);
    // Rows of other types are only deselected; their controls handle the input themselves.
    if (!row || row->type() != OVDFormRowTypeCustom) return;
    const auto customRow = std::dynamic_pointer_cast<OVDFormCustomRow>(row);
    if (!customRow || !customRow->selectionAction()) return;
    const ui::ViewPtr& view = customRow->view();
    // The action gets the point in the coordinates of the row's view. A tap at (120, 340) in the
    // table, on a view whose origin lies at (20, 300) there, becomes (100, 40). Without a view the
    // point stays in table coordinates.
    const graphics::Point point =
        view ? view->convertPointFromView(tapPointInTableView_, &tableView) : tapPointInTableView_;
    customRow->selectionAction()(view, point);
}

bool OVDFormDataSource::gestureRecognizerShouldRecognizeSimultaneouslyWith(ui::GestureRecognizer&,
                                                                           ui::GestureRecognizer&) {
    // Lets the tap gesture work beside the table's own recognizers, such as the one for scrolling,
    // instead of one blocking the other.
    return true;
}

void OVDFormDataSource::tappedTableView(const std::shared_ptr<ui::TapGestureRecognizer>& recognizer) {
    const auto table = tableView();
    // Kept for didSelectRowAtIndexPath, which is told the row but not where it was touched.
    if (recognizer && table) tapPointInTableView_ = recognizer->locationInView(table.get());
}

// ---- Cell edits

template <class T>
std::shared_ptr<T> OVDFormDataSource::rowForCell(const ui::TableViewCell& cell, const char* method) const {
    // The path is asked for at the time of the edit, not stored in the cell, because cells are
    // reused and rows move when others are removed. A cell that is not in the table has no path.
    const auto table = tableView();
    const auto indexPath = table ? table->indexPathForCell(cell) : std::nullopt;
    if (!indexPath) {
        reportFailedPrecondition("Fix this. Dis bad");
        return nullptr;
    }
    const auto row = rowAt(*indexPath);
    // The row must be of the class that the calling handler edits. A mismatch is logged with the
    // class of the row actually found, or "(null)" if there was none, and gives null, so the edit
    // is dropped.
    auto typed = std::dynamic_pointer_cast<T>(row);
    if (!typed) {
        const OVDFormRowProtocol* found = row.get();
        reportFailedPrecondition(std::string("Invalid Row called `") + method + "`\nCell type was " +
                                 (found ? foundation::bareClassName(typeid(*found)) : std::string("(null)")));
    }
    return typed;
}

void OVDFormDataSource::textFieldCell(OVDFormTextFieldTableViewCell& cell, const std::string& updatedText) {
    // The row takes the new text without a reload, so typing goes on undisturbed in the same cell.
    if (const auto row = rowForCell<OVDFormTextFieldRow>(cell, "-[OVDFormDataSource textFieldCell:updatedText:]"))
        row->setValue(OVDFormValue(updatedText));
}

void OVDFormDataSource::textViewCell(OVDFormTextViewTableViewCell& cell, const std::string& updatedText) {
    if (const auto row = rowForCell<OVDFormTextViewRow>(cell, "-[OVDFormDataSource textViewCell:updatedText:]"))
        row->setValue(OVDFormValue(updatedText));
}

void OVDFormDataSource::textViewCell(OVDFormTextViewTableViewCell& cell,
                                     const graphics::AttributedText& updatedAttributedText) {
    if (const auto row =
            rowForCell<OVDFormTextViewRow>(cell, "-[OVDFormDataSource textViewCell:updatedAttributedText:]"))
        row->setValue(OVDFormValue(updatedAttributedText));
}

// The height of a text-view row depends on its text, so the table is reloaded to measure it again.
// Waiting until editing ends avoids replacing the cell under the user's cursor.
void OVDFormDataSource::textViewCellDidEndEditing(OVDFormTextViewTableViewCell&) { reloadTable(); }

void OVDFormDataSource::switchRowCell(OVDFormSwitchTableViewCell& cell, bool on) {
    if (const auto row = rowForCell<OVDFormSwitchRow>(cell, "-[OVDFormDataSource switchRowCell:on:]")) row->setOn(on);
}

void OVDFormDataSource::segmentCell(OVDFormSegmentControlTableViewCell& cell, unsigned long selectedIndex) {
    if (const auto row = rowForCell<OVDFormSegmentRow>(cell, "-[OVDFormDataSource segmentCell:selectedIndex:]"))
        row->setSelectedSegmentIndex(selectedIndex);
}

// ---- Keyboard

void OVDFormDataSource::keyboardFrameWillChange(const foundation::Notification& notification) {
    foundation::assertMainThread();
    const auto table = tableView();
    if (!table) return;
    const auto screenFrame =
        ui::Keyboard::userInfoValue<graphics::Rect>(notification, "UIKeyboardFrameEndUserInfoKey", {});
    const double duration =
        ui::Keyboard::userInfoValue<double>(notification, "UIKeyboardAnimationDurationUserInfoKey", 0);
    const auto window = table->window();
    // A null source view stands for the window, so this takes the keyboard from window to table
    // coordinates, where it can be compared with the table's bounds.
    const graphics::Rect keyboard = table->convertRectFromView(screenRectInWindow(screenFrame, window.get()), nullptr);
    // The bounds move with scrolling. With bounds from 200 to 800 and a keyboard whose top is at
    // 550 and which reaches past 800, the covered part is 250 high and becomes the bottom inset.
    const graphics::Rect covered = keyboard.intersection(table->bounds());
    graphics::EdgeInsets inset = table->contentInset();
    // Replaces the bottom inset rather than adding to it, so repeated notifications do not pile
    // up. The other three sides keep their values.
    inset.bottom = covered.isNull() ? 0 : covered.height();
    ui::ViewAnimation::animateWithDuration(duration, [table, inset] { table->setContentInset(inset); });

    const auto field = std::dynamic_pointer_cast<ui::View>(ResponderFindFirst::currentFirstResponder());
    // Goes on only if the first responder is a view in the table's window; rectangles cannot be
    // converted between the two otherwise.
    if (!field || !field->window() || field->window() != window) return;
    const graphics::Rect fieldRect = field->convertRectToView(field->bounds(), table.get());
    // Both rectangles are in table coordinates, and the table scrolls only if the keyboard would
    // overlap the field.
    if (fieldRect.intersects(keyboard)) table->scrollRectToVisible(fieldRect, true);
}

void OVDFormDataSource::keyboardWillDisappear(const foundation::Notification& notification) {
    foundation::assertMainThread();
    const auto table = tableView();
    if (!table) return;
    const double duration =
        ui::Keyboard::userInfoValue<double>(notification, "UIKeyboardAnimationDurationUserInfoKey", 0);
    // Copied, so the animation block needs the table but not this object. All four sides go back
    // to the values recorded in setUp.
    const graphics::EdgeInsets original = originalContentInset_;
    ui::ViewAnimation::animateWithDuration(duration, [table, original] { table->setContentInset(original); });
}
