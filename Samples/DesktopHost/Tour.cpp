/*
 * Turns the text of a tour into a checked list of steps, or into one message that names the
 * offending line. Each line goes through lineWords, which checks its bytes and splits it, and then
 * stepOf, which finds its row in kForms, counts the words and converts the arguments. The helpers
 * share one `why` string: whichever fails leaves its reason there, and parse stops at the first
 * line that does so. load fetches a file's bytes and hands them to parse.
 */
#include "Samples/DesktopHost/Tour.h"

#include "Platform/Foundation/UTF8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <utility>

namespace desktop {

namespace {

using Kind = TourStep::Kind;

// Selects the check in readArgument. Numbers are appended to the step's numbers, while Name, Text
// and Key end up in its text.
enum class Argument { None, Name, Text, Key, Numbers };

// A step as it is written: its verb, the word after it when the verb has
// several forms, and what follows.
struct Form {
    std::string_view verb;
    // Empty when the verb has a single form. formOf then matches on the verb alone, and the
    // arguments start at word 1 instead of word 2.
    std::string_view mode;
    Kind kind;
    Argument argument;
    std::size_t count;     // words after the verb and mode
    double maximumSeconds; // of the last number, 0 when it is no duration
    std::string_view usage;
};

// formOf takes the first row that fits, so a row with an empty mode would hide later rows of the
// same verb. The order of rows is also the order of the forms in the "expected ..." message.
constexpr Form kForms[] = {
    {"shot", "", Kind::Shot, Argument::Name, 1, 0, "shot NAME"},
    {"tap", "placemark", Kind::TapPlacemark, Argument::Text, 1, 0, "tap placemark TEXT"},
    {"tap", "text", Kind::TapText, Argument::Text, 1, 0, "tap text TEXT"},
    {"tap", "at", Kind::TapAt, Argument::Numbers, 2, 0, "tap at X Y"},
    {"drag", "", Kind::Drag, Argument::Numbers, 4, 0, "drag X1 Y1 X2 Y2"},
    {"hold", "", Kind::Hold, Argument::Numbers, 3, Tour::MaximumHoldSeconds, "hold X Y SECONDS"},
    {"type", "", Kind::Type, Argument::Text, 1, 0, "type TEXT"},
    {"key", "", Kind::Key, Argument::Key, 1, 0, "key NAME"},
    {"wait", "still", Kind::WaitStill, Argument::None, 0, 0, "wait still"},
    {"wait", "text", Kind::WaitText, Argument::Text, 1, 0, "wait text TEXT"},
    {"wait", "seconds", Kind::WaitSeconds, Argument::Numbers, 1, Tour::MaximumWaitSeconds, "wait seconds N"},
    {"level", "", Kind::Level, Argument::Text, 1, 0, "level TEXT"},
};

// The message for an unknown key in readArgument spells out this list again, so the two change
// together.
constexpr std::string_view kKeys[] = {"escape", "return", "backspace", "d"};

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Without the cast, bytes from 0x80 up are negative where char is signed, and would count as
// control characters. That would refuse any non-ASCII title.
bool isControl(char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f; }

// The rest of a quoted word from just after its opening quote, up to and
// with its closing quote; nullopt with the reason in `why`.
std::optional<std::string> quotedWord(std::string_view line, std::size_t& i, std::string& why) {
    std::string word;
    while (i < line.size() && line[i] != '"') {
        char c = line[i++];
        if (c == '\\' && i < line.size()) {
            c = line[i++];
            if (c != '"' && c != '\\') {
                why = "unknown escape in a quoted string (only \\\" and \\\\)";
                return std::nullopt;
            }
        }
        word += c;
    }
    // Also catches a line that ends in a backslash: the backslash is taken as a plain character,
    // and the closing quote is still missing.
    if (i == line.size()) {
        why = "unterminated quote";
        return std::nullopt;
    }
    // Steps past the closing quote, then wants a blank or the end of the line, so that "a"b is
    // refused and not read as two words.
    if (++i < line.size() && !isBlank(line[i])) {
        why = "characters after a closing quote";
        return std::nullopt;
    }
    return word;
}

// The words of a line; nullopt with the reason in `why`.
std::optional<std::vector<std::string>> wordsOf(std::string_view line, std::string& why) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i == line.size()) return words;
        if (line[i] == '"') {
            // An empty pair of quotes gives an empty word, not no word. It counts as an argument
            // and is refused later, for instance as "empty text".
            auto word = quotedWord(line, ++i, why);
            if (!word) return std::nullopt;
            words.push_back(std::move(*word));
            continue;
        }
        const std::size_t start = i;
        for (; i < line.size() && !isBlank(line[i]); ++i)
            if (line[i] == '"') {
                why = "quote inside a word";
                return std::nullopt;
            }
        words.emplace_back(line.substr(start, i - start));
    }
}

// A decimal: an optional minus, digits, and a point with digits.
std::optional<double> numberOf(std::string_view word) {
    // The shape is checked by hand because from_chars would also take forms such as 1e3, inf and
    // nan. So -3.5 and 120 pass, while .5, 5. and +5 do not.
    std::size_t i = word.starts_with('-') ? 1 : 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < word.size() && isDigit(word[i])) ++i;
        return i - start;
    };
    if (digits() == 0) return std::nullopt;
    // The comma steps over the point before the digits after it are counted.
    if (i < word.size() && word[i] == '.' && (++i, digits() == 0)) return std::nullopt;
    if (i != word.size()) return std::nullopt;
    double value = 0;
    const auto [end, failure] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (failure != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The form the words are written in; nullopt with the reason in `why`.
const Form* formOf(const std::vector<std::string>& words, std::string& why) {
    // `words` must not be empty; parse skips lines without words before it gets here. The usages
    // collect the forms of a verb that is known but whose mode did not match.
    std::vector<std::string_view> usages;
    for (const Form& form : kForms) {
        if (form.verb != words[0]) continue;
        if (form.mode.empty() || (words.size() > 1 && words[1] == form.mode)) return &form;
        usages.push_back(form.usage);
    }
    if (usages.empty()) {
        why = "unknown step " + words[0];
        return nullptr;
    }
    // For "tap foo" this gives "expected tap placemark TEXT, tap text TEXT or tap at X Y".
    why = "expected ";
    for (std::size_t i = 0; i < usages.size(); ++i)
        why.append(i == 0 ? "" : i + 1 == usages.size() ? " or " : ", ").append(usages[i]);
    return nullptr;
}

// Checks the argument of `form` in `word` into `step`; false with the
// reason in `why`.
bool readArgument(const Form& form, const std::string& word, TourStep& step, std::string& why) {
    switch (form.argument) {
    case Argument::None: return true;
    case Argument::Name:
        if (!Tour::isShotName(word))
            why = "bad shot name " + word + " (1 to 64 of a-z, 0-9 and -, not starting with -)";
        break;
    case Argument::Text:
        if (word.empty()) why = "empty text";
        break;
    case Argument::Key:
        if (std::find(std::begin(kKeys), std::end(kKeys), word) == std::end(kKeys))
            why = "unknown key " + word + " (escape, return, backspace or d)";
        break;
    case Argument::Numbers: {
        const auto number = numberOf(word);
        if (!number) {
            why = word + " is not a number";
            return false;
        }
        step.numbers.push_back(*number);
        return true;
    }
    }
    // Works because `why` is empty on entry: parse does not go on to another word or line once a
    // reason is set.
    if (!why.empty()) return false;
    step.text = word;
    return true;
}

// The step a line of words gives; nullopt with the reason in `why`.
std::optional<TourStep> stepOf(const std::vector<std::string>& words, std::string& why) {
    const Form* form = formOf(words, why);
    if (!form) return std::nullopt;
    const std::size_t first = form->mode.empty() ? 1 : 2;
    // The subtraction cannot wrap, since formOf matches a mode only when words[1] exists. "tap at
    // 10 20" has 4 - 2 = 2 arguments, as its form asks. "tap text Main Hall" also has 2 but its
    // form takes 1, so a title with spaces needs quotes.
    if (words.size() - first != form->count) {
        why = "expected " + std::string(form->usage);
        return std::nullopt;
    }
    TourStep step;
    step.kind = form->kind;
    for (std::size_t i = first; i < words.size(); ++i)
        if (!readArgument(*form, words[i], step, why)) return std::nullopt;
    // Window points, within reason: a tour must not queue a drag of a
    // billion points, nor hand an input program a negative number.
    const std::size_t coordinates = step.numbers.size() - (form->maximumSeconds > 0 ? 1 : 0);
    // A form with a time limit keeps its last number out of this check: "hold X Y SECONDS" has two
    // coordinates here, "wait seconds N" has none.
    for (std::size_t i = 0; i < coordinates; ++i) {
        if (!(step.numbers[i] >= 0 && step.numbers[i] <= Tour::MaximumCoordinate)) {
            why = "points must be from 0 to " + std::to_string(int(Tour::MaximumCoordinate));
            return std::nullopt;
        }
    }
    if (form->maximumSeconds > 0) {
        const double seconds = step.numbers.back();
        if (!(seconds > 0 && seconds <= form->maximumSeconds)) {
            why = "seconds must be more than 0 and at most " + std::to_string(int(form->maximumSeconds));
            return std::nullopt;
        }
    }
    return step;
}

// The words of a line that holds a step, none for a blank line or a
// comment; nullopt with the reason in `why`.
std::optional<std::vector<std::string>> lineWords(std::string_view line, std::string& why) {
    // The checks down to the UTF-8 one come before the test for '#', so they apply to comments as
    // well as to steps.
    if (line.size() > Tour::MaximumLineLength) {
        why = "longer than " + std::to_string(Tour::MaximumLineLength) + " bytes";
        return std::nullopt;
    }
    if (std::any_of(line.begin(), line.end(), isControl)) {
        why = "control character";
        return std::nullopt;
    }
    if (!foundation::isValidUTF8(line)) {
        why = "not UTF-8 text";
        return std::nullopt;
    }
    const std::size_t start = line.find_first_not_of(" \t");
    // An empty list means "nothing to do on this line" and is distinct from nullopt, which means
    // the line is refused.
    if (start == std::string_view::npos || line[start] == '#') return std::vector<std::string>();
    return wordsOf(line, why);
}

} // namespace

bool Tour::isShotName(std::string_view name) {
    const auto allowed = [](char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || c == '-'; };
    // Neither a dot nor a slash is allowed, so the file name built from a shot stays inside the
    // folder for the pictures.
    return !name.empty() && name.size() <= 64 && name[0] != '-' && std::all_of(name.begin(), name.end(), allowed);
}

std::optional<Tour> Tour::parse(std::string_view text, std::string* error) {
    Tour tour;
    std::set<std::string> shots;
    int lineNumber = 0;
    std::string why;
    for (std::size_t start = 0; start < text.size() && why.empty();) {
        // The last line may lack a newline: find() then gives npos and min() turns it into the
        // text's end. `start` moves one past that, which ends the loop.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Has to happen before lineWords, which would refuse the CR as a control character.
        if (line.ends_with('\r')) line.remove_suffix(1); // a CR LF line end
        const auto words = lineWords(line, why);
        // For a refused line `why` is set, so this `continue` leaves the loop through its
        // condition. For a blank line or a comment it goes on to the next one.
        if (!words || words->empty()) continue;
        auto step = stepOf(*words, why);
        if (!step) continue;
        step->line = lineNumber;
        // Two shots of one name would write the same file, and the later picture would replace the
        // earlier.
        if (step->kind == Kind::Shot && !shots.insert(step->text).second) why = "shot " + step->text + " taken twice";
        else if (tour.steps_.size() == MaximumSteps) why = "more than " + std::to_string(MaximumSteps) + " steps";
        else tour.steps_.push_back(std::move(*step));
    }
    if (why.empty()) return tour;
    // The loop ended right after the line that set `why`, so lineNumber still belongs to it.
    if (error) *error = "line " + std::to_string(lineNumber) + ": " + why;
    return std::nullopt;
}

std::optional<Tour> Tour::load(const std::filesystem::path& file, std::string* error) {
    std::error_code failure;
    std::ifstream in;
    // The error_code overload reports a missing file as "not regular" instead of throwing, and a
    // directory is never opened. Both end in the "cannot read" message.
    if (std::filesystem::is_regular_file(file, failure)) in.open(file, std::ios::binary);
    std::string text;
    if (in.is_open()) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
        if (error) *error = "cannot read " + file.string();
        return std::nullopt;
    }
    return parse(text, error);
}

std::vector<std::string> Tour::shots() const {
    std::vector<std::string> names;
    for (const TourStep& step : steps_)
        if (step.kind == Kind::Shot) names.push_back(step.text);
    return names;
}

} // namespace desktop
