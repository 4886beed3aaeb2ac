#pragma once

#include "Platform/Foundation/Notification.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/UI/Gestures/GestureRecognizerDelegate.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Lists/TableViewDataSource.h"
#include "Platform/UI/Lists/TableViewDelegate.h"
#include "controls/Views/OVDFormView/Cells/OVDFormSegmentControlTableViewCellDelegate.h"
#include "controls/Views/OVDFormView/Cells/OVDFormSwitchTableViewCellDelegate.h"
#include "controls/Views/OVDFormView/Cells/OVDFormTextFieldTableViewCellDelegate.h"
#include "controls/Views/OVDFormView/Cells/OVDFormTextViewTableViewCellDelegate.h"
#include "controls/Views/OVDFormView/Rows/OVDFormSectionProtocol.h"

#include <memory>
#include <optional>
#include <vector>

// Turns a form (sections of typed rows) into a working table view: it
// becomes the table's data source and delegate, shows each row in the cell
// of its type, writes every edit made in a cell back into the row, tells
// whether any row differs from its initial value, offers swipe-to-delete
// for the rows that allow it, and keeps the field being edited clear of the
// keyboard by adjusting the table's bottom content inset.
//
// Neither the data source nor the table owns the other: whoever shows the
// form keeps both alive. Failed preconditions (a cell the table does not
// know, a row of the wrong class behind a cell, an unknown row type) are
// logged as errors and the call is dropped. Main thread only.
class OVDFormDataSource : public foundation::Object,
                          public ui::TableViewDataSource,
                          public ui::TableViewDelegate,
                          public ui::GestureRecognizerDelegate,
                          public OVDFormTextFieldTableViewCellDelegate,
                          public OVDFormTextViewTableViewCellDelegate,
                          public OVDFormSwitchTableViewCellDelegate,
                          public OVDFormSegmentControlTableViewCellDelegate {
public:
    static constexpr double DefaultRowHeight = 74.0;
    // Subtracted from the table's width to measure a text-view row.
    static constexpr double TextViewRowMargins = 24;

    static std::shared_ptr<OVDFormDataSource> dataSourceWithTableView(const std::shared_ptr<ui::TableView>& tableView,
                                                                      std::vector<OVDFormSectionPtr> sections);
    // A data source needs its table: throws foundation::Exception named
    // "OVDFormView". Use dataSourceWithTableView.
    OVDFormDataSource();
    OVDFormDataSource(const std::shared_ptr<ui::TableView>& tableView, std::vector<OVDFormSectionPtr> sections);
    // Stops listening to the keyboard.
    ~OVDFormDataSource() override;

    std::shared_ptr<ui::TableView> tableView() const { return tableView_.lock(); }
    // A copy of the live list, made on every read.
    std::vector<OVDFormSectionPtr> sections() const { return sections_; }
    // One dictionary per section, in order.
    std::vector<OVDFormData> data() const;
    // Whether any row differs from its initial value.
    bool hasChanges() const;
    double defaultRowHeight() const { return defaultRowHeight_; }
    void setDefaultRowHeight(double height) { defaultRowHeight_ = height; }
    const std::shared_ptr<ui::TapGestureRecognizer>& tapGesture();
    graphics::Point tapPointInTableView() const { return tapPointInTableView_; }
    graphics::EdgeInsets originalContentInset() const { return originalContentInset_; }

    // ---- Editing the section list (each change reloads the table)
    // An index at or beyond the count appends.
    void insertSection(const OVDFormSectionPtr& section, std::size_t index);
    // An index at or beyond the count changes nothing.
    void removeSetionAtIndex(std::size_t index);
    // nullptr beyond the count.
    OVDFormSectionPtr sectionAtIndex(std::size_t index) const;

    // ---- ui::TableViewDataSource
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<std::string> titleForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    // A row can be deleted when it allows it and its section has a delete block.
    bool canEditRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void commitEditingStyle(ui::TableView& tableView, ui::TableViewCellEditingStyle style,
                            const ui::IndexPath& indexPath) override;

    // ---- ui::TableViewDelegate
    // Text-view rows: their text's height at the table's width less 24, at
    // least defaultRowHeight; other rows size themselves.
    double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    ui::TableViewCellEditingStyle editingStyleForRowAtIndexPath(ui::TableView& tableView,
                                                                const ui::IndexPath& indexPath) override;
    // One "Delete" action: the section's delete block, then the row leaves
    // the section and the table.
    std::vector<ui::TableViewRowActionPtr> editActionsForRowAtIndexPath(ui::TableView& tableView,
                                                                        const ui::IndexPath& indexPath) override;
    // Deselects; a custom row's selection action gets the last tap's point in its view.
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // ---- ui::GestureRecognizerDelegate: the tap never blocks the table.
    bool gestureRecognizerShouldRecognizeSimultaneouslyWith(ui::GestureRecognizer& recognizer,
                                                            ui::GestureRecognizer& other) override;

    // ---- Cell edits
    void textFieldCell(OVDFormTextFieldTableViewCell& cell, const std::string& updatedText) override;
    void textViewCell(OVDFormTextViewTableViewCell& cell, const std::string& updatedText) override;
    void textViewCell(OVDFormTextViewTableViewCell& cell,
                      const graphics::AttributedText& updatedAttributedText) override;
    void textViewCellDidEndEditing(OVDFormTextViewTableViewCell& cell) override;
    void switchRowCell(OVDFormSwitchTableViewCell& cell, bool on) override;
    void segmentCell(OVDFormSegmentControlTableViewCell& cell, unsigned long selectedIndex) override;

    // ---- Handlers
    void tappedTableView(const std::shared_ptr<ui::TapGestureRecognizer>& recognizer);
    // The keyboard's end frame (screen coordinates) is taken into the
    // table's coordinates: the part of the table it covers becomes the
    // bottom content inset, and the field being edited is scrolled clear of it.
    void keyboardFrameWillChange(const foundation::Notification& notification);
    // Back to the inset the table had when the data source was made.
    void keyboardWillDisappear(const foundation::Notification& notification);

private:
    void setUp();
    OVDFormRowPtr rowAt(const ui::IndexPath& indexPath) const;
    // The row behind `cell`, when it is of class T; nullptr (logged) otherwise.
    template <class T>
    std::shared_ptr<T> rowForCell(const ui::TableViewCell& cell, const char* method) const;
    bool canDeleteRow(const ui::IndexPath& indexPath) const;
    void deleteRow(const std::weak_ptr<ui::TableView>& tableView, const ui::IndexPath& indexPath);
    void reloadTable();

    std::weak_ptr<ui::TableView> tableView_;
    std::vector<OVDFormSectionPtr> sections_;
    double defaultRowHeight_ = DefaultRowHeight;
    std::shared_ptr<ui::TapGestureRecognizer> tapGesture_;
    graphics::Point tapPointInTableView_;
    graphics::EdgeInsets originalContentInset_;
    std::vector<foundation::ObserverToken> keyboardObservers_;
};
