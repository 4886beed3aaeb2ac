/*
 * Sets attributed text with Pango and answers every later question about size, baselines, hits,
 * carets and drawing from the one PangoLayout built in the constructor. The constructor turns the
 * runs into Pango attributes, picks wrapping and ellipsizing from the paragraph style, and has
 * collectLines record the geometry of the lines to show. The other methods read that list, so
 * measuring, hit testing and drawing agree. Work with the Pango layout happens under
 * FontRegistry::lock(). Empty text leaves the layout null and the list empty, and the methods then
 * return empty results.
 */
#include "Platform/Graphics/TextLayout.h"

#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/FontRegistry.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace graphics {

namespace {

// Zero, negative, infinite and NaN extents, and those from 1e7 up, put no limit on the layout.
bool isBounded(double extent) { return extent > 0 && std::isfinite(extent) && extent < 1e7; }

// Pango measures in whole units, 1024 to the point, so 1.5 points become 1536.
int pangoUnits(double points) { return static_cast<int>(std::lround(points * PANGO_SCALE)); }

double points(int units) { return double(units) / PANGO_SCALE; }

// Values outside 0 to 1 are clamped before scaling to 16 bits; 0.5 gives 32768.
guint16 colorChannel(double value) { return static_cast<guint16>(std::lround(std::clamp(value, 0.0, 1.0) * 65535)); }

// Pango reads an alpha of 0 as "not set", so the faintest non-zero value stands in.
guint16 alphaChannel(double value) { return std::max<guint16>(1, colorChannel(value)); }

// The caller owns the returned description and has to free it.
PangoFontDescription* fontDescription(const Font& font) {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.familyName().c_str());
    // The number passes straight through, so font weights must be on Pango's scale, where 400 is
    // normal and 700 is bold.
    pango_font_description_set_weight(description, static_cast<PangoWeight>(static_cast<int>(font.weight())));
    pango_font_description_set_style(description, font.isItalic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // An absolute size is taken in device units and is not scaled by the context's resolution.
    pango_font_description_set_absolute_size(description, font.pointSize() * PANGO_SCALE);
    return description;
}

// Makes the attribute cover the run's bytes, end excluded: start 5 and length 3 cover bytes 5 to
// 7. The list takes ownership of the attribute, so callers must not free it.
void insert(PangoAttrList* list, PangoAttribute* attribute, const AttributedText::Run& run) {
    attribute->start_index = static_cast<guint>(run.start);
    attribute->end_index = static_cast<guint>(run.start + run.length);
    pango_attr_list_insert(list, attribute);
}

// The caller owns the returned list and has to unref it.
PangoAttrList* attributeList(const AttributedText& text) {
    PangoAttrList* list = pango_attr_list_new();
    for (const AttributedText::Run& run : text.runs()) {
        const TextAttributes& a = run.attributes;
        PangoFontDescription* description = fontDescription(a.font);
        insert(list, pango_attr_font_desc_new(description), run);
        // The attribute holds its own copy of the description, so this one is freed for each run.
        pango_font_description_free(description);
        insert(list,
               pango_attr_foreground_new(colorChannel(a.color.r), colorChannel(a.color.g), colorChannel(a.color.b)),
               run);
        insert(list, pango_attr_foreground_alpha_new(alphaChannel(a.color.a)), run);
        if (a.backgroundColor) {
            const Color& c = *a.backgroundColor;
            insert(list, pango_attr_background_new(colorChannel(c.r), colorChannel(c.g), colorChannel(c.b)), run);
            insert(list, pango_attr_background_alpha_new(alphaChannel(c.a)), run);
        }
        if (a.kern != 0) insert(list, pango_attr_letter_spacing_new(pangoUnits(a.kern)), run);
        if (a.underline) insert(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), run);
        if (a.strikethrough) insert(list, pango_attr_strikethrough_new(TRUE), run);
    }
    return list;
}

// Wrapping and clipping modes get no ellipsis here; the constructor adds one when the last visible
// line is to be truncated.
PangoEllipsizeMode ellipsizeMode(LineBreakMode mode) {
    switch (mode) {
    case LineBreakMode::TruncateHead: return PANGO_ELLIPSIZE_START;
    case LineBreakMode::TruncateMiddle: return PANGO_ELLIPSIZE_MIDDLE;
    case LineBreakMode::TruncateTail: return PANGO_ELLIPSIZE_END;
    default: return PANGO_ELLIPSIZE_NONE;
    }
}

// Where a line of the given width starts in a box of the given width.
double alignmentFactor(TextAlignment alignment) {
    switch (alignment) {
    case TextAlignment::Center: return 0.5;
    case TextAlignment::Right: return 1;
    default: return 0;
    }
}

} // namespace

// Owns one reference each to the context and the layout, both null for empty text.
struct TextLayout::Impl {
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
    // Kept as the caller gave it, so a dimension may be unbounded; test it with isBounded before
    // using it as a limit.
    Size maxSize;
    TextAlignment alignment = TextAlignment::Natural;
    // Paragraphs on one unwrapped line each, aligned and clipped here rather than by Pango.
    bool clipsLines = false;
    int visibleLines = 0;
    // Counted before lines are left out, so isTruncated can compare it with the shown ones.
    int totalLines = 0;

    struct Line {
        // Borrowed from the layout: it must not be freed here, and it is usable only while the
        // layout lives unchanged.
        PangoLayoutLine* line;
        double x; // left end, from the layout's left
        double width;
        double baseline; // from the layout's top
        double bottom;
    };
    std::vector<Line> lines;

    void collectLines(int maximumNumberOfLines);
};

// Reads the lines out of the finished layout, then cuts the list to the line limit and the height.
// The caller must already hold the font lock.
void TextLayout::Impl::collectLines(int maximumNumberOfLines) {
    lines.clear();
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoRectangle logical;
        // The logical extents are used rather than the ink, so a line keeps its full height and
        // width whatever its glyphs look like.
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        Line line{pango_layout_iter_get_line_readonly(iter), points(logical.x), points(logical.width),
                  points(pango_layout_iter_get_baseline(iter)), points(logical.y + logical.height)};
        // These lines are set without a width, so Pango has no box to align them in. A line wider
        // than the box gets a negative x when centred: 140 in a box of 100 starts at -20 and loses
        // both ends.
        if (clipsLines) line.x = (maxSize.width - line.width) * alignmentFactor(alignment);
        lines.push_back(line);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    totalLines = static_cast<int>(lines.size());
    std::size_t shown = lines.size();
    if (maximumNumberOfLines > 0) shown = std::min(shown, std::size_t(maximumNumberOfLines));
    if (isBounded(maxSize.height)) {
        // Counting starts at 1 so that the first line stays even when it is too tall. Bottoms at
        // 20, 40 and 60 in a height of 45 keep two lines; the small tolerance absorbs rounding.
        std::size_t fitting = 1;
        while (fitting < shown && lines[fitting].bottom <= maxSize.height + 1e-6) ++fitting;
        shown = fitting;
    }
    lines.resize(shown);
}

TextLayout::TextLayout(const AttributedText& text, Size maxSize, int maximumNumberOfLines,
                       bool truncatesLastVisibleLine)
    : impl_(std::make_unique<Impl>()) {
    if (text.empty()) return;
    impl_->maxSize = maxSize;
    // The first run's paragraph style governs the whole text; those of later runs are not
    // consulted.
    const ParagraphStyle& style = text.runs().front().attributes.paragraphStyle;
    impl_->alignment = style.alignment;
    LineBreakMode mode = style.lineBreakMode;
    bool wrapping = mode == LineBreakMode::WordWrap || mode == LineBreakMode::CharWrap;
    // Any line limit, even 1, or a request to truncate the last line lets clipping and truncating
    // modes wrap as well.
    bool onePerParagraph = !wrapping && maximumNumberOfLines == 0 && !truncatesLastVisibleLine;
    PangoEllipsizeMode ellipsize = ellipsizeMode(mode);
    // Wrapping and clipping modes have no ellipsis position of their own, so the cut goes at the
    // end.
    if (truncatesLastVisibleLine && ellipsize == PANGO_ELLIPSIZE_NONE) ellipsize = PANGO_ELLIPSIZE_END;
    bool widthBounded = isBounded(maxSize.width);
    // Without a bounded width there is no edge to clip or align against.
    impl_->clipsLines = onePerParagraph && mode == LineBreakMode::Clip && widthBounded;

    // Held to the end of the constructor, which covers collectLines too.
    auto guard = FontRegistry::lock();
    impl_->context = pango_font_map_create_context(FontRegistry::fontMap());
    // At 72 dots per inch a point equals a device unit, so the layout's measurements come out in
    // points.
    pango_cairo_context_set_resolution(impl_->context, 72);
    pango_cairo_context_set_font_options(impl_->context, FontRegistry::renderingOptions());
    // Keeps fractional glyph positions; rounding them would shift widths and line breaks.
    pango_context_set_round_glyph_positions(impl_->context, FALSE);
    PangoLayout* layout = impl_->layout = pango_layout_new(impl_->context);
    // The length is in UTF-8 bytes, the same count that the attributes, hit tests and caret
    // offsets use.
    pango_layout_set_text(layout, text.string().data(), static_cast<int>(text.string().size()));
    PangoAttrList* attributes = attributeList(text);
    // Pango breaks words with a hyphen unless told not to.
    if (style.hyphenationFactor <= 0) pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
    pango_layout_set_attributes(layout, attributes);
    // The layout keeps its own reference to the list.
    pango_attr_list_unref(attributes);

    switch (style.alignment) {
    case TextAlignment::Center: pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER); break;
    case TextAlignment::Right: pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT); break;
    case TextAlignment::Justified: pango_layout_set_justify(layout, TRUE); break;
    default: break;
    }
    pango_layout_set_spacing(layout, pangoUnits(style.lineSpacing));
    // A non-zero factor makes Pango place lines by multiples of their height instead of the
    // spacing set above, so it is set only for a positive multiple.
    if (style.lineHeightMultiple > 0)
        pango_layout_set_line_spacing(layout, static_cast<float>(style.lineHeightMultiple));
    pango_layout_set_indent(layout, pangoUnits(style.firstLineHeadIndent));
    // Word wrapping falls back to breaking between characters when a single word is wider than the
    // line.
    pango_layout_set_wrap(layout, mode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    // Clipped lines get no width, since Pango would wrap them at it.
    if (widthBounded && !impl_->clipsLines) pango_layout_set_width(layout, pangoUnits(maxSize.width));
    pango_layout_set_ellipsize(layout, ellipsize);
    if (onePerParagraph) {
        // A negative height is a number of lines per paragraph, so -1 keeps each paragraph on one
        // line.
        pango_layout_set_height(layout, -1);
    } else if (ellipsize != PANGO_ELLIPSIZE_NONE) {
        // Pango's default height (-1) would keep paragraphs on one line.
        pango_layout_set_height(layout, maximumNumberOfLines > 0 ? -maximumNumberOfLines : G_MAXINT);
        PangoRectangle logical;
        // Asking for the extents lays the text out under the line limit alone. With a limit of 5,
        // lines of 20 and a box of 50, the result of 100 is too tall, so the height limit replaces
        // the line limit and the ellipsis falls on the second line.
        pango_layout_get_extents(layout, nullptr, &logical);
        // The height limit ends the text earlier than the line limit.
        if (isBounded(maxSize.height) && points(logical.height) > maxSize.height)
            pango_layout_set_height(layout, pangoUnits(maxSize.height));
    }
    // Has to follow every setting above, because changing the layout discards the lines it handed
    // out.
    impl_->collectLines(maximumNumberOfLines);
}

TextLayout::~TextLayout() {
    if (!impl_->layout) return;
    auto guard = FontRegistry::lock();
    // The entries point into the layout, so they go before it does.
    impl_->lines.clear();
    g_object_unref(impl_->layout);
    g_object_unref(impl_->context);
}

// The width runs from the leftmost to the rightmost edge of the shown lines, so free space beside
// aligned lines is not counted; the height is the last line's bottom.
Size TextLayout::size() const {
    if (impl_->lines.empty()) return {};
    double left = impl_->lines.front().x, right = left;
    for (const Impl::Line& line : impl_->lines) {
        left = std::min(left, line.x);
        right = std::max(right, line.x + line.width);
    }
    double width = right - left;
    // Only the part inside the box is drawn, so a clipped line of 140 in a box of 100 counts as
    // 100.
    if (impl_->clipsLines) width = std::min(width, impl_->maxSize.width);
    return {width, impl_->lines.back().bottom};
}

double TextLayout::firstBaseline() const { return impl_->lines.empty() ? 0 : impl_->lines.front().baseline; }

double TextLayout::lastBaseline() const { return impl_->lines.empty() ? 0 : impl_->lines.back().baseline; }

// Builds each line from its glyph runs, which follow the display from left to right, so text that
// an ellipsis replaced does not appear.
std::vector<std::string> TextLayout::lines() const {
    std::vector<std::string> texts;
    if (!impl_->layout) return texts;
    auto guard = FontRegistry::lock();
    const char* text = pango_layout_get_text(impl_->layout);
    for (const Impl::Line& line : impl_->lines) {
        std::string shown;
        for (GSList* run = line.line->runs; run; run = run->next) {
            const PangoItem* item = static_cast<PangoGlyphItem*>(run->data)->item;
            // The ellipsis item stands for the bytes it replaced, so the character is added and
            // those bytes are not copied.
            if (item->analysis.flags & PANGO_ANALYSIS_FLAG_IS_ELLIPSIS) shown += "\u2026";
            else shown.append(text + item->offset, static_cast<std::size_t>(item->length));
        }
        texts.push_back(std::move(shown));
    }
    return texts;
}

bool TextLayout::isTruncated() const {
    if (!impl_->layout) return false;
    auto guard = FontRegistry::lock();
    if (pango_layout_is_ellipsized(impl_->layout) || impl_->totalLines > int(impl_->lines.size())) return true;
    // Clipping happens only in draw, so Pango does not report it and the widths are compared here.
    if (!impl_->clipsLines) return false;
    return std::any_of(impl_->lines.begin(), impl_->lines.end(),
                       [&](const Impl::Line& line) { return line.width > impl_->maxSize.width + 1e-6; });
}

std::optional<std::size_t> TextLayout::characterIndexAtPoint(Point point) const {
    double top = 0;
    for (const Impl::Line& line : impl_->lines) {
        // A line's band starts at the bottom of the line before it, so spacing between lines
        // belongs to one of them. With bottoms at 20 and 40, a y of 20 hits the second line.
        if (point.y >= top && point.y < line.bottom) {
            if (point.x < line.x || point.x > line.x + line.width) return std::nullopt;
            auto guard = FontRegistry::lock();
            int index = 0;
            int trailing = 0;
            // Pango wants x from the line's own left end. The trailing part is ignored, because
            // the character under the point is wanted and not the nearest boundary.
            const bool inside = pango_layout_line_x_to_index(
                line.line, static_cast<int>(std::lround((point.x - line.x) * PANGO_SCALE)), &index, &trailing);
            if (!inside) return std::nullopt;
            return static_cast<std::size_t>(index);
        }
        top = line.bottom;
    }
    return std::nullopt;
}

namespace {

// The line whose text holds `index`: the last one starting at or before it.
template <class Lines>
std::size_t lineHolding(const Lines& lines, std::size_t index) {
    std::size_t found = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (std::size_t(lines[i].line->start_index) <= index) found = i;
    return found;
}

} // namespace

Rect TextLayout::caretRectForIndex(std::size_t index) const {
    if (impl_->lines.empty()) return {};
    auto guard = FontRegistry::lock();
    const std::size_t textLength = std::strlen(pango_layout_get_text(impl_->layout));
    index = std::min(index, textLength);
    const std::size_t at = lineHolding(impl_->lines, index);
    const Impl::Line& line = impl_->lines[at];
    const std::size_t lineEnd = std::size_t(line.line->start_index + line.line->length);
    int x = 0;
    // An index past the end of the line, as in text left out below the last shown line, puts the
    // caret at the line's end. FALSE asks for the leading edge of the character.
    pango_layout_line_index_to_x(line.line, static_cast<int>(std::min(index, lineEnd)), FALSE, &x);
    const double top = at == 0 ? 0 : impl_->lines[at - 1].bottom;
    return {line.x + points(x), top, 0, line.bottom - top};
}

std::size_t TextLayout::insertionIndexAtPoint(Point point) const {
    if (impl_->lines.empty()) return 0;
    std::size_t at = 0;
    while (at + 1 < impl_->lines.size() && point.y >= impl_->lines[at].bottom) ++at;
    const Impl::Line& line = impl_->lines[at];
    auto guard = FontRegistry::lock();
    int index = 0;
    int trailing = 0;
    // The result is not needed: for an x beyond either end Pango still sets the index to the
    // nearest one.
    pango_layout_line_x_to_index(line.line, static_cast<int>(std::lround((point.x - line.x) * PANGO_SCALE)), &index,
                                 &trailing);
    // `trailing` counts the characters of the cluster when the point is
    // past its middle: the boundary after it is nearer.
    const char* text = pango_layout_get_text(impl_->layout);
    // The step is in characters, not bytes: from index 4 on a two-byte character, a trailing of 1
    // leads to byte 6.
    const char* boundary = g_utf8_offset_to_pointer(text + index, trailing);
    const std::size_t lineEnd = std::size_t(line.line->start_index + line.line->length);
    // Keeps the result on this line when the cluster reaches past its end.
    return std::min(std::size_t(boundary - text), lineEnd);
}

void TextLayout::draw(Context& context, Point origin) const {
    if (impl_->lines.empty()) return;
    context.paint([&](cairo_t* cr) {
        auto guard = FontRegistry::lock();
        cairo_save(cr);
        if (impl_->clipsLines) {
            // The save and restore around this confine the clip to this text.
            cairo_rectangle(cr, origin.x, origin.y, impl_->maxSize.width, size().height);
            cairo_clip(cr);
        }
        for (const Impl::Line& line : impl_->lines) {
            // Pango draws a line from the left end of its baseline, not from its top.
            cairo_move_to(cr, origin.x + line.x, origin.y + line.baseline);
            pango_cairo_show_layout_line(cr, line.line);
        }
        cairo_restore(cr);
    });
}

} // namespace graphics
