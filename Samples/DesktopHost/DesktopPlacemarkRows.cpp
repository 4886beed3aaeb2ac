/*
 * Fetches one placemark's details and turns them into the rows of a table. The request starts as
 * the object is created, and its reply ends in either success or failure, both of which are
 * reported to the sheet through the callback delegate. Rows are stored type-erased: the struct
 * held in a row decides how its cell looks and whether choosing it logs anything.
 */
#include "Samples/DesktopHost/DesktopPlacemarkRows.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Network/URL.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Text/Label.h"
#include "controls/Helpers/FontOVDFormView.h"
#include "controls/Helpers/OVDTheme.h"

#include <nlohmann/json.hpp>

#include <any>
#include <utility>

namespace desktop {

namespace {

// The kinds of row below the picture.
struct DescriptionRow {
    // May be null, in which case the cell is left without text.
    std::shared_ptr<const graphics::AttributedText> text;
};
struct LocationRow {
    std::string text;
};
struct LinkRow {
    std::shared_ptr<OVDLinkStub> link;
};

const graphics::Color kCaptionColor = graphics::Color::rgba(0.39, 0.40, 0.41, 1);

// Falls back to the system font at the same size when the kit's font is not available.
graphics::Font font(const std::optional<graphics::Font>& kit, double size) {
    return kit ? kit->withSize(size) : graphics::Font::systemFont(size);
}

ui::TableViewCellPtr textCell(const std::string& text, const graphics::Font& font, const graphics::Color& color) {
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
    // Zero lines means no limit, so long text wraps instead of being cut off.
    cell->textLabel()->setNumberOfLines(0);
    cell->textLabel()->setFont(font);
    cell->textLabel()->setTextColor(color);
    cell->textLabel()->setText(text);
    return cell;
}

} // namespace

// The fetch needs weak_from_this, which works only once a shared pointer owns the object, so it
// cannot move into the constructor. The private constructor makes this function the way to get an
// instance, and also rules out std::make_shared here.
std::shared_ptr<DesktopPlacemarkRows> DesktopPlacemarkRows::create(const OVPlacemarkPtr& placemark,
                                                                   std::string appIdentifier, Log log) {
    auto rows =
        std::shared_ptr<DesktopPlacemarkRows>(new DesktopPlacemarkRows(std::move(appIdentifier), std::move(log)));
    rows->fetch(placemark);
    return rows;
}

DesktopPlacemarkRows::DesktopPlacemarkRows(std::string appIdentifier, Log log)
    : appIdentifier_(std::move(appIdentifier)), log_(std::move(log)) {}

DesktopPlacemarkRows::~DesktopPlacemarkRows() {
    // A request is still held only while its reply is outstanding; nobody is left to use that
    // reply.
    if (request_) request_->cancel();
}

void DesktopPlacemarkRows::fetch(const OVPlacemarkPtr& placemark) {
    const auto manager = OVEditorRequestManager::manager();
    const auto key = placemark ? placemark->key() : nullptr;
    if (!manager || !key) return failed(ErrorHelpers::_networkIncompleteDataFound());
    // Both identifiers become parts of the path, so they are encoded: a space, for instance, must
    // not appear there as it is.
    const std::string path = "api/locations/" + net::URL::percentEncode(appIdentifier_) + "/placemarks/" +
                             net::URL::percentEncode(key->identifier());
    // The reply holds the rows only weakly, so a pending request does not keep them alive after
    // the sheet has let go of them.
    const std::weak_ptr<DesktopPlacemarkRows> weak = weak_from_this();
    request_ = manager->sendRequest(
        manager->GET(path, nullptr),
        [weak](const OVResponseObject& object, const net::URLResponsePtr&, const foundation::ErrorPtr& error) {
            const auto self = weak.lock();
            if (!self) return;
            // Dropped first, so that the destructor does not cancel a request that has already
            // finished.
            self->request_ = nullptr;
            const foundation::JSON* json = object.json();
            // A reply can arrive without an error and still be unusable; anything but a JSON
            // object is then reported as incomplete data.
            if (error || !json || !json->is_object())
                return self->failed(error ? error : ErrorHelpers::_networkIncompleteDataFound());
            self->fetched(*json);
        });
}

void DesktopPlacemarkRows::fetched(const foundation::JSON& json) {
    details_ = OVDPlacemarkDetails::placemarkWithJSONApp(json, OVEditorKey::keyWithIdentifier(appIdentifier_));
    std::vector<Row> rows;
    // The order of these steps is the order on screen, and missing parts leave no gap: with no
    // description, a location and one link, the location is row 0 and the link row 1.
    if (!details_->descriptionHTML().empty())
        rows.emplace_back(DescriptionRow{details_->attributedDescriptionString()});
    if (details_->location()) rows.emplace_back(LocationRow{*details_->location()});
    // Links without a URL are left out, which is why the code for cells and actions can use the
    // URL without checking it.
    for (const auto& link : details_->linkStubs())
        if (link->URL()) rows.emplace_back(LinkRow{link});
    // The rows are stored before the sheet is told, so that they are in place when it asks for
    // cells.
    setBottomSheetTableData(std::move(rows));
    if (const auto sheet = callbackDelegate().lock()) sheet->dataLoadedWithError(details_, nullptr);
}

void DesktopPlacemarkRows::failed(const foundation::ErrorPtr& error) {
    if (log_) log_("details failed: " + (error ? error->localizedDescription() : std::string()));
    if (const auto sheet = callbackDelegate().lock()) sheet->dataLoadedWithError(nullptr, error);
}

ui::TableViewCellPtr DesktopPlacemarkRows::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                 const ui::IndexPath& indexPath) {
    const auto& rows = bottomSheetTableData();
    // An index outside the list gives null, and so ends at the base class below; a negative one
    // becomes a huge unsigned number and fails the same test.
    const Row* row = std::size_t(indexPath.row) < rows.size() ? &rows[std::size_t(indexPath.row)] : nullptr;
    if (const auto* description = row ? std::any_cast<DescriptionRow>(row) : nullptr) {
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
        cell->textLabel()->setNumberOfLines(0);
        if (description->text) cell->textLabel()->setAttributedText(*description->text);
        return cell;
    }
    if (const auto* location = row ? std::any_cast<LocationRow>(row) : nullptr)
        return textCell(location->text, font(ovd_openSans(), 14), kCaptionColor);
    if (const auto* link = row ? std::any_cast<LinkRow>(row) : nullptr) {
        // A link without a title shows its address instead.
        const std::string title = link->link->title().value_or(link->link->URL()->absoluteString());
        const auto theme = OVDTheme::sharedTheme();
        return textCell(title, font(ovd_openSansSemiBold(), 15),
                        theme && theme->primaryColor() ? *theme->primaryColor() : graphics::Color::blue());
    }
    return OVDBottomSheetDetailsDataSource::cellForRowAtIndexPath(tableView, indexPath);
}

bool DesktopPlacemarkRows::executeActionForIndexPath(const ui::IndexPath& indexPath,
                                                     const ui::ViewControllerPtr& /*viewController*/) {
    const auto& rows = bottomSheetTableData();
    // The result is true for every row, including one that does not exist; only link rows have an
    // effect.
    if (std::size_t(indexPath.row) >= rows.size()) return true;
    if (const auto* link = std::any_cast<LinkRow>(&rows[std::size_t(indexPath.row)]))
        if (log_) log_("link " + link->link->URL()->absoluteString());
    return true;
}

} // namespace desktop
