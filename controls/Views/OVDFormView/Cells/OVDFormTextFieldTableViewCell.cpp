/*
 * Puts a text field below the title of a form cell. Configuring copies the row's placeholder, text
 * and state into the field, and each update of the text is passed on to a weakly held delegate
 * together with the cell.
 */
#include "controls/Views/OVDFormView/Cells/OVDFormTextFieldTableViewCell.h"

#include "Platform/UI/Text/FontMetrics.h"

void OVDFormTextFieldTableViewCell::setUp() {
    OVDFormViewTableViewCell::setUp();
    textField_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The cell is its own field's delegate, and sharedSelf needs a shared owner, so this cannot
    // move into a constructor.
    textField_->setUpdateDelegate(
        std::static_pointer_cast<OVDTextFieldDelegate>(sharedSelf<OVDFormTextFieldTableViewCell>()));
    textField_->setFont(ui::preferredFontForTextStyle(graphics::FontTextStyle::Body));
    stackView()->addArrangedSubview(textField_);
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void OVDFormTextFieldTableViewCell::configure(const OVDFormRowPtr& row) {
    OVDFormViewTableViewCell::configure(row);
    if (!row) return;
    // A placeholder that is not plain text must be attributed, or std::get throws.
    const auto placeholder = row->placeholderValue();
    if (!placeholder) textField_->setPlaceholder(std::nullopt);
    else if (const auto* plain = std::get_if<std::string>(&*placeholder)) textField_->setPlaceholder(*plain);
    else textField_->setAttributedPlaceholder(std::get<graphics::AttributedText>(*placeholder));
    textField_->setSecureTextEntry(row->type() == OVDFormRowTypeSecureTextField);
    // Starts empty so that a row without text clears what a reused field showed; attributed text
    // loses its styling here.
    std::string text;
    if (const auto value = row->value()) {
        if (const auto* plain = std::get_if<std::string>(&*value)) text = *plain;
        else if (const auto* styled = std::get_if<graphics::AttributedText>(&*value)) text = styled->string();
    }
    textField_->setText(std::move(text));
    textField_->setEnabled(!row->disabled());
}

bool OVDFormTextFieldTableViewCell::resignFirstResponder() {
    OVDFormViewTableViewCell::resignFirstResponder();
    return textField_->resignFirstResponder();
}

void OVDFormTextFieldTableViewCell::textFieldDidUpdateText(OVDTextField&, const std::string& text) {
    if (const auto delegate = delegate_.lock()) delegate->textFieldCell(*this, text);
}
