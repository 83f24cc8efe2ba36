// The service's records are read by one SAX machine that writes each value
// straight into its place in the records: no document tree is built, and a
// value under an unknown key is skipped by a depth counter, so however deep it
// nests it costs neither stack nor memory (the parser itself is iterative).
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "api.h"

namespace quorvane {
namespace {

using json = nlohmann::json;

// What the next value must be, judged from the innermost record or list.
enum class Want : std::uint8_t { page, items, item, id, text, optional_text, tags, tag, skip, beyond };

enum class Kind : std::uint8_t { root, page_object, page_array, items, item_object, item_array, tags };

// Field numbers are the declaration order, which is also the array form's order.
constexpr std::uint8_t UNKNOWN_FIELD = 0xFF;
constexpr std::array<std::string_view, 2> PAGE_KEYS{"items", "nextCursor"};
constexpr std::array<std::string_view, 6> ITEM_KEYS{"id", "title", "contentCipher", "contentIv", "tags", "shortcut"};
constexpr std::uint8_t PAGE_REQUIRED = 0b000001;  // items
constexpr std::uint8_t ITEM_REQUIRED = 0b011111;  // all but shortcut
constexpr std::uint8_t PAGE_MIN_VALUES = 2;       // the cursor may be null but not left out
constexpr std::uint8_t ITEM_MIN_VALUES = 5;

struct Frame {
    Kind kind = Kind::root;
    std::uint8_t seen = 0;  // object form: bit per field already read
    // Object form: the field whose value comes next (or UNKNOWN_FIELD);
    // array form: how many values were read.
    std::uint8_t field = UNKNOWN_FIELD;
    std::size_t count = 0;  // lists: elements read so far (for diagnostics)
};

using Keys = std::span<const std::string_view>;

bool is_page(Kind k) { return k == Kind::page_object || k == Kind::page_array; }

std::uint8_t find_key(Keys keys, const std::string& key) {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return static_cast<std::uint8_t>(i);
    return UNKNOWN_FIELD;
}

class RecordReader final : public nlohmann::json_sax<json> {
public:
    explicit RecordReader(Want root) : root_want_(root) {}

    SnippetListResponse page;
    SnippetApiItem single_item;  // the result of a body that is one item
    std::string error;

    bool null() override {
        if (skip_depth_ > 0) return true;
        switch (want()) {
            case Want::skip:
            case Want::optional_text: return done();  // null leaves the optional empty
            default: return wrong_kind("null");
        }
    }

    bool boolean(bool) override {
        if (skip_depth_ > 0) return true;
        if (want() == Want::skip) return done();
        return wrong_kind("a boolean");
    }

    // The lexer reports integers written without a minus as unsigned and only
    // those with one as signed, so a signed zero can only have been "-0".
    bool number_integer(number_integer_t value) override {
        if (skip_depth_ > 0) return true;
        const Want w = want();
        if (w == Want::skip) return done();
        if (w != Want::id) return wrong_kind("a number");
        if (value == 0) return failure("-0 is not an id");
        item_->id = value;
        return done();
    }

    bool number_unsigned(number_unsigned_t value) override {
        if (skip_depth_ > 0) return true;
        const Want w = want();
        if (w == Want::skip) return done();
        if (w != Want::id) return wrong_kind("a number");
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return failure("id " + std::to_string(value) + " is beyond the 64-bit signed range");
        item_->id = static_cast<std::int64_t>(value);
        return done();
    }

    bool number_float(number_float_t, const string_t& text) override {
        if (skip_depth_ > 0) return true;
        const Want w = want();
        if (w == Want::skip) return done();
        if (w == Want::id) return failure("id " + text + " is not written as an integer in the 64-bit signed range");
        return wrong_kind("a number");
    }

    // Texts are copied, not moved, out of the lexer's buffer: it then keeps its
    // capacity and each text costs one allocation of its own size, where a
    // moved-from buffer would regrow from empty for every string (measured
    // about a third slower on a page of Base64 texts).
    bool string(string_t& value) override {
        if (skip_depth_ > 0) return true;
        switch (want()) {
            case Want::skip: return done();
            case Want::text:
                if (!within_limit(value.size())) return false;
                text_target()->assign(value);
                return done();
            case Want::optional_text:
                if (!within_limit(value.size())) return false;
                optional_target()->emplace(value);
                return done();
            case Want::tag:
                if (item_->tags.size() == MAX_TAGS) return failure("more than " + std::to_string(MAX_TAGS) + " tags");
                if (!within_limit(value.size())) return false;
                item_->tags.push_back(value);
                return done();
            default: return wrong_kind("a string");
        }
    }

    bool binary(binary_t&) override { return failure("binary value"); }

    bool start_object(std::size_t) override {
        if (skip_depth_ > 0) {
            ++skip_depth_;
            return true;
        }
        switch (want()) {
            case Want::skip: skip_depth_ = 1; return true;
            case Want::page: return push(Kind::page_object);
            case Want::item: begin_item(); return push(Kind::item_object);
            default: return wrong_kind("an object");
        }
    }

    bool key(string_t& key) override {
        if (skip_depth_ > 0) return true;
        Frame& f = top();
        const std::uint8_t field = find_key(is_page(f.kind) ? Keys(PAGE_KEYS) : Keys(ITEM_KEYS), key);
        f.field = field;
        if (field == UNKNOWN_FIELD) return true;
        const auto bit = static_cast<std::uint8_t>(1U << field);
        if (f.seen & bit) return failure("duplicate key");
        f.seen |= bit;
        return true;
    }

    bool end_object() override {
        if (skip_depth_ > 0) return end_skipped();
        Frame& f = top();
        const bool page_form = is_page(f.kind);
        const std::uint8_t required = page_form ? PAGE_REQUIRED : ITEM_REQUIRED;
        if ((f.seen & required) != required) {
            const auto keys = page_form ? Keys(PAGE_KEYS) : Keys(ITEM_KEYS);
            std::size_t missing = 0;
            while (f.seen & (1U << missing)) ++missing;
            f.field = UNKNOWN_FIELD;  // the fault is the whole object's, not its last key's
            return failure(std::string("lacks required key \"").append(keys[missing]).append("\""));
        }
        --depth_;
        return done();
    }

    bool start_array(std::size_t) override {
        if (skip_depth_ > 0) {
            ++skip_depth_;
            return true;
        }
        switch (want()) {
            case Want::skip: skip_depth_ = 1; return true;
            case Want::page: return push(Kind::page_array);
            case Want::items: return push(Kind::items);
            case Want::item: begin_item(); return push(Kind::item_array);
            case Want::tags: return push(Kind::tags);
            default: return wrong_kind("an array");
        }
    }

    bool end_array() override {
        if (skip_depth_ > 0) return end_skipped();
        const Frame& f = top();
        if ((f.kind == Kind::page_array && f.field < PAGE_MIN_VALUES) ||
            (f.kind == Kind::item_array && f.field < ITEM_MIN_VALUES))
            return failure("array form ends after " + std::to_string(f.field) + " values");
        --depth_;
        return done();
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        error = e.what();
        return false;
    }

private:
    Frame& top() { return stack_[depth_ - 1]; }

    bool push(Kind kind) {
        // Records and lists nest at most four deep (page, items, item, tags).
        const bool object_form = kind == Kind::page_object || kind == Kind::item_object;
        stack_[depth_++] = Frame{kind, 0, object_form ? UNKNOWN_FIELD : std::uint8_t{0}, 0};
        return true;
    }

    void begin_item() {
        if (top().kind == Kind::items) {
            item_ = &page.items.emplace_back();
        } else {
            item_ = &single_item;
        }
    }

    Want want() {
        const Frame& f = top();
        switch (f.kind) {
            case Kind::root: return root_want_;
            case Kind::items: return Want::item;
            case Kind::tags: return Want::tag;
            case Kind::page_object:
            case Kind::page_array:
                switch (f.field) {
                    case 0: return Want::items;
                    case 1: return Want::optional_text;
                    case UNKNOWN_FIELD: return f.kind == Kind::page_object ? Want::skip : Want::beyond;
                    default: return Want::beyond;
                }
            case Kind::item_object:
            case Kind::item_array:
                switch (f.field) {
                    case 0: return Want::id;
                    case 1:
                    case 2:
                    case 3: return Want::text;
                    case 4: return Want::tags;
                    case 5: return Want::optional_text;
                    case UNKNOWN_FIELD: return f.kind == Kind::item_object ? Want::skip : Want::beyond;
                    default: return Want::beyond;
                }
        }
        return Want::beyond;
    }

    std::string* text_target() {
        switch (top().field) {
            case 1: return &item_->title;
            case 2: return &item_->contentCipher;
            default: return &item_->contentIv;
        }
    }

    // The field's limit and name, by the field the next value belongs to; the
    // page's cursor has none of its own (the body's limit bounds it).
    std::pair<std::size_t, std::string_view> text_limit() {
        const Frame& f = top();
        if (f.kind == Kind::tags) return {MAX_TAG_BYTES, "tag"};
        if (is_page(f.kind)) return {std::numeric_limits<std::size_t>::max(), "cursor"};
        switch (f.field) {
            case 1: return {MAX_TITLE_BYTES, "title"};
            case 2: return {MAX_CIPHER_BASE64_BYTES, "contentCipher"};
            case 3: return {MAX_IV_BASE64_BYTES, "contentIv"};
            default: return {MAX_SHORTCUT_BYTES, "shortcut"};
        }
    }

    bool within_limit(std::size_t size) {
        const auto [limit, name] = text_limit();
        if (size <= limit) return true;
        return failure(std::string(name) + " of " + std::to_string(size) + " bytes is beyond the " +
                       std::to_string(limit) + "-byte limit");
    }

    std::optional<std::string>* optional_target() {
        return is_page(top().kind) ? &page.nextCursor : &item_->shortcut;
    }

    // A value is complete: an array form moves on to its next field.
    bool done() {
        Frame& f = top();
        if (f.kind == Kind::page_array || f.kind == Kind::item_array) ++f.field;
        ++f.count;
        return true;
    }

    bool end_skipped() {
        if (--skip_depth_ == 0) return done();
        return true;
    }

    bool wrong_kind(std::string_view found) {
        std::string expected;
        switch (want()) {
            case Want::page: expected = "struct SnippetListResponse (an object or an array)"; break;
            case Want::item: expected = "struct SnippetApiItem (an object or an array)"; break;
            case Want::items: expected = "an array of items"; break;
            case Want::id: expected = "an integer id"; break;
            case Want::text:
            case Want::tag: expected = "a string"; break;
            case Want::optional_text: expected = "a string or null"; break;
            case Want::tags: expected = "an array of strings"; break;
            case Want::skip: break;
            case Want::beyond:
                return failure(std::string("a value beyond the last field (").append(found).append(")"));
        }
        return failure("expected " + expected + ", found " + std::string(found));
    }

    // Names where the reader stood, e.g. "$.items[3].tags[1]"; array forms
    // are named by their fields too.
    std::string path() const {
        std::string out = "$";
        for (std::size_t i = 1; i < depth_; ++i) {
            const Frame& f = stack_[i];
            if (f.kind == Kind::items || f.kind == Kind::tags) {
                out.append("[").append(std::to_string(f.count)).append("]");
                continue;
            }
            const auto keys = is_page(f.kind) ? Keys(PAGE_KEYS) : Keys(ITEM_KEYS);
            out += is_page(f.kind) ? " (struct SnippetListResponse)" : " (struct SnippetApiItem)";
            if (f.field < keys.size()) out.append(".").append(keys[f.field]);
        }
        return out;
    }

    bool failure(std::string what) {
        error = "at " + path() + ": " + what;
        return false;
    }

    Want root_want_;
    SnippetApiItem* item_ = nullptr;  // the item being read
    std::array<Frame, 5> stack_{};
    std::size_t depth_ = 1;       // stack_[0] is the root
    std::size_t skip_depth_ = 0;  // containers open inside a skipped value
};

Result<void> read_body(std::string_view body, RecordReader& reader) {
    // The parser would skip a byte-order mark by itself, and it takes a NUL
    // byte for the end of input, which would let anything after one pass.
    // Neither belongs in a JSON text.
    if (body.starts_with("\xEF\xBB\xBF")) return fail("body starts with a byte-order mark");
    if (const auto nul = body.find('\0'); nul != std::string_view::npos)
        return fail("NUL byte at offset " + std::to_string(nul));
    try {
        if (!json::sax_parse(body.begin(), body.end(), &reader)) return fail(std::move(reader.error));
    } catch (const std::exception& e) {
        return fail(std::string("reading the body failed: ") + e.what());
    } catch (...) {
        return fail("reading the body failed");
    }
    return {};
}

}  // namespace

Result<SnippetListResponse> read_snippet_list_response(std::string_view body) {
    RecordReader reader(Want::page);
    if (auto ok = read_body(body, reader); !ok) return fail(std::move(ok.error()));
    return std::move(reader.page);
}

Result<std::vector<SnippetApiItem>> read_snippet_api_items(std::string_view body) {
    RecordReader reader(Want::items);
    if (auto ok = read_body(body, reader); !ok) return fail(std::move(ok.error()));
    return std::move(reader.page.items);
}

Result<SnippetApiItem> read_snippet_api_item(std::string_view body) {
    RecordReader reader(Want::item);
    if (auto ok = read_body(body, reader); !ok) return fail(std::move(ok.error()));
    return std::move(reader.single_item);
}

}  // namespace quorvane
