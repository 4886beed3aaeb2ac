// libFuzzer target for keyed archives: any bytes either fail to unarchive
// with an error (and no object), or give objects that archive again and
// unarchive to equal objects. The one class allowed, Node, reads a field of
// every kind and nests through "child" and "children".

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace foundation;
using fuzzing::check;

class Node;
using NodePtr = std::shared_ptr<Node>;

// Stricter than ==: NaN matches NaN, while 0.0 and -0.0 differ by their sign bit, so an archive
// that loses the sign of zero is caught.
bool sameDouble(double a, double b) {
    return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b);
}

class Node : public Object, public Coding {
public:
    // The optional fields keep "absent" apart from "empty": a missing text has to come back
    // missing, and an empty one as empty text.
    std::optional<std::string> text;
    std::int64_t integer = 0;
    double real = 0;
    bool flag = false;
    std::optional<Data> bytes;
    std::optional<JSON> plist;
    NodePtr child;
    std::optional<std::vector<NodePtr>> children;

    // The descriptor is built once, on the first call, and its function makes a Node from a coder.
    // The keys and the kind of each read must match what encodeWithCoder writes, so a new field
    // has to be added in both places and in sameNode.
    static const CodingClass& codingClass() {
        static const CodingClass descriptor{"Node", [](KeyedUnarchiver& coder) -> ObjectPtr {
                                                auto node = std::make_shared<Node>();
                                                node->text = coder.decodeString("text");
                                                node->integer = coder.decodeInteger("integer");
                                                node->real = coder.decodeDouble("real");
                                                node->flag = coder.decodeBool("flag");
                                                node->bytes = coder.decodeData("bytes");
                                                node->plist = coder.decodePropertyList("plist");
                                                node->child = coder.decodeObjectOfClass<Node>("child");
                                                node->children = coder.decodeArrayOfObjectsOfClass<Node>("children");
                                                return node;
                                            }};
        return descriptor;
    }
    std::string_view codingClassName() const override { return "Node"; }
    // An absent optional leaves its key out altogether, which is how it stays absent after the
    // next read.
    void encodeWithCoder(KeyedArchiver& coder) const override {
        if (text) coder.encodeString(*text, "text");
        coder.encodeInteger(integer, "integer");
        coder.encodeDouble(real, "real");
        coder.encodeBool(flag, "flag");
        if (bytes) coder.encodeData(*bytes, "bytes");
        if (plist) coder.encodePropertyList(*plist, "plist");
        // Written even when null, unlike the optionals; sameNode then demands that a null child
        // comes back null.
        coder.encodeObject(child, "child");
        if (children) coder.encodeArrayOfObjects(*children, "children");
    }
};

// Declared ahead because sameNodes and sameNode call each other.
bool sameNode(const NodePtr& a, const NodePtr& b);

bool sameNodes(const std::vector<NodePtr>& a, const std::vector<NodePtr>& b) {
    // Comparing the sizes first keeps b[i] within range in the loop.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameNode(a[i], b[i])) return false;
    return true;
}

// Compares whole trees by content, not by pointer, going down through child and children.
bool sameNode(const NodePtr& a, const NodePtr& b) {
    // Two nulls are equal and a null never equals a node; past this line both pointers can be
    // dereferenced.
    if (!a || !b) return !a && !b;
    // The has_value comparison must come before sameNodes: once it holds, a list in a means a list
    // in b, so both can be dereferenced. An absent list and an empty one are different.
    return a->text == b->text && a->integer == b->integer && sameDouble(a->real, b->real) && a->flag == b->flag &&
           a->bytes == b->bytes && a->plist == b->plist && sameNode(a->child, b->child) &&
           a->children.has_value() == b->children.has_value() &&
           (!a->children || sameNodes(*a->children, *b->children));
}

void checkRefusal(const ErrorPtr& error) {
    check(error && error->domain() == CocoaErrorDomain && error->code() == CoderReadCorruptError,
          "a refused archive has its error");
}

// Reads the bytes as one Node, archives it, reads that archive and compares the two objects. The
// objects are compared, not the archives' bytes, so the input may be laid out differently from
// what the archiver writes.
void checkRoot(const Data& data) {
    ErrorPtr error;
    auto root = KeyedUnarchiver::unarchivedObjectOfClass<Node>(data, &error);
    if (!root) return checkRefusal(error);
    check(!error, "an unarchived root sets no error");
    ErrorPtr archiveError;
    auto archive = KeyedArchiver::archivedDataWithRootObject(*root, &archiveError);
    check(archive.has_value() && !archiveError, "an unarchived root archives again");
    // No error is asked for here: if the second read fails, again is null and sameNode reports it,
    // since root is not null.
    auto again = KeyedUnarchiver::unarchivedObjectOfClass<Node>(*archive);
    check(sameNode(root, again), "the root archives and unarchives to an equal object");
}

// The same round trip for a list of Nodes at the root. The second result is an optional list, so
// it is tested before it is dereferenced.
void checkRootArray(const Data& data) {
    ErrorPtr error;
    auto roots = KeyedUnarchiver::unarchivedArrayOfObjectsOfClass<Node>(data, &error);
    if (!roots) return checkRefusal(error);
    check(!error, "unarchived roots set no error");
    ErrorPtr archiveError;
    auto archive = KeyedArchiver::archivedDataWithRootObject(*roots, &archiveError);
    check(archive.has_value() && !archiveError, "unarchived roots archive again");
    auto again = KeyedUnarchiver::unarchivedArrayOfObjectsOfClass<Node>(*archive);
    check(again && sameNodes(*roots, *again), "the roots archive and unarchive to equal objects");
}

} // namespace

// Both root forms are tried on the same bytes, and neither outcome stops the other, so one input
// exercises both readers.
ORVANE_FUZZ_TARGET(KeyedUnarchiver) {
    Data bytes(data, size);
    checkRoot(bytes);
    checkRootArray(bytes);
    // A refused archive reads as empty everywhere.
    KeyedUnarchiver unarchiver(bytes);
    // Only a refused archive is checked here. Reading from it must still be possible after the
    // error, and each read must find nothing.
    if (unarchiver.error()) {
        check(!unarchiver.containsValueForKey("root") && !unarchiver.decodeString("root") &&
                  !unarchiver.decodeObjectOfClass<Node>("root"),
              "a refused archive reads as empty");
    }
    return 0;
}
