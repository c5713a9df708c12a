/*
 * Reads skin description text into a tree of MarkupNode elements with their attributes, as
 * CSkinMarkup::Load does: it clears the previous result, runs one MarkupParser pass over the text
 * and keeps either the tree or the error text. The parser moves a single position forward through
 * the text. It skips a leading byte-order mark, "<?...?>" and "<!...->" sections and character
 * data. It keeps only the first top-level element, while later ones must still parse. Nesting
 * depth and attribute value length are capped by CSkinMarkup::kMaxDepth and kMaxAttributeLength.
 */
#include "duilib/SkinMarkup.h"

namespace DuiLib {
namespace {

// Only these four characters count as blanks, whatever the locale.
bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Letters are the ASCII ones plus everything outside ASCII, so that the result does not
// depend on the C library's locale tables.
bool IsNameChar(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' ||
           c == L':' || static_cast<unsigned long>(c) >= 0x80;
}

struct Entity {
    std::wstring_view text;
    wchar_t character;
};
// Only these five are replaced; any other "&" sequence, such as "&nbsp;", is copied unchanged.
constexpr Entity kEntities[] = {
    {L"&amp;", L'&'}, {L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&quot;", L'"'}, {L"&apos;", L'\''},
};

std::wstring ReplaceEntities(std::wstring_view raw) {
    std::wstring value;
    value.reserve(raw.size());
    // Replaced text is not scanned again, so "&amp;lt;" becomes "&lt;", not "<".
    for (std::size_t pos = 0; pos < raw.size();) {
        bool replaced = false;
        if (raw[pos] == L'&') {
            for (const Entity& entity : kEntities) {
                if (raw.substr(pos, entity.text.size()) == entity.text) {
                    value += entity.character;
                    pos += entity.text.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            value += raw[pos++];
        }
    }
    return value;
}

// One pass over the text with an explicit stack of open elements, so that the depth of a
// document costs heap, not call stack.
class MarkupParser {
public:
    explicit MarkupParser(std::wstring_view text) : text_(text) {}

    // The first top-level element, or an error text.
    bool Parse(MarkupNode& root, std::wstring& error) {
        // A leading U+FEFF byte-order mark is stepped over before anything else.
        if (!text_.empty() && text_[0] == L'\xFEFF') {
            pos_ = 1;
        }
        bool haveRoot = false;
        // Receives each later top-level element so that its syntax is checked; its contents are
        // dropped.
        MarkupNode ignoredSibling;
        while (true) {
            // Outside the document element only blanks may stand between tags.
            SkipBlanks();
            if (AtEnd()) {
                break;
            }
            if (!Peek(L"<")) {
                return Fail(L"Expected start tag", error);
            }
            if (SkipDeclaration()) {
                continue;
            }
            if (Peek(L"</")) {
                return Fail(L"Unmatched closing tag", error);
            }
            // Only the first top-level element is the document; later ones must still parse.
            MarkupNode& target = haveRoot ? ignoredSibling : root;
            // Reset so that a reused ignoredSibling starts empty for each later element.
            target = MarkupNode{};
            if (!ParseElement(target, error)) {
                return false;
            }
            haveRoot = true;
        }
        // Empty text, or text holding only blanks and declarations, has no document element.
        if (!haveRoot) {
            return Fail(L"Expected start tag", error);
        }
        return true;
    }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    bool Peek(std::wstring_view what) const { return text_.substr(pos_, what.size()) == what; }

    bool Fail(const wchar_t* message, std::wstring& error) {
        error = message;
        return false;
    }

    void SkipBlanks() {
        while (!AtEnd() && IsBlank(text_[pos_])) {
            ++pos_;
        }
    }

    // Character data between elements carries nothing for the toolkit.
    void SkipText() {
        while (!AtEnd() && text_[pos_] != L'<') {
            ++pos_;
        }
    }

    // "<?...?>" and "<!...->"; an unterminated one runs to the end of the text.
    bool SkipDeclaration() {
        std::wstring_view terminator;
        if (Peek(L"<?")) {
            terminator = L"?>";
        } else if (Peek(L"<!")) {
            terminator = L"->";
        } else {
            return false;
        }
        // The search starts after "<?" or "<!", so "<!-- c -->" ends just after its final "->".
        const std::size_t end = text_.find(terminator, pos_ + 2);
        pos_ = end == std::wstring_view::npos ? text_.size() : end + terminator.size();
        return true;
    }

    std::wstring_view ReadName() {
        const std::size_t start = pos_;
        while (!AtEnd() && IsNameChar(text_[pos_])) {
            ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }

    // At "<": the element, its attributes and, unless it is empty, everything up to and
    // including its closing tag.
    bool ParseElement(MarkupNode& element, std::wstring& error) {
        // Holds the chain of open ancestors. The pointers stay valid because a children vector
        // only grows while its owner is the innermost open element, and by then its earlier
        // children are already closed.
        std::vector<MarkupNode*> open;
        MarkupNode* current = &element;
        while (true) {
            bool empty = false;
            if (!ParseStartTag(*current, empty, error)) {
                return false;
            }
            // An empty top element such as "<a/>" is never pushed, so the inner loop returns at
            // once.
            if (!empty) {
                open.push_back(current);
            }
            // Close what ends here until a new child starts or the element is complete.
            while (true) {
                if (open.empty()) {
                    return true;
                }
                // Any text before the next "<" is dropped, and so is text between sibling
                // elements.
                SkipText();
                if (AtEnd()) {
                    return Fail(L"Expected end-tag start", error);
                }
                if (SkipDeclaration()) {
                    continue;
                }
                if (Peek(L"</")) {
                    if (!ParseEndTag(open.back()->name, error)) {
                        return false;
                    }
                    open.pop_back();
                    continue;
                }
                // With kMaxDepth elements already open, a further child is refused rather than
                // parsed.
                if (open.size() >= CSkinMarkup::kMaxDepth) {
                    return Fail(L"Elements nested too deeply", error);
                }
                // The new child becomes current, and the outer loop parses its start tag.
                current = &open.back()->children.emplace_back();
                break;
            }
        }
    }

    bool ParseStartTag(MarkupNode& element, bool& empty, std::wstring& error) {
        // Callers reach here only at "<".
        ++pos_;  // "<"
        element.name = ReadName();
        if (element.name.empty()) {
            return Fail(L"Error parsing element name", error);
        }
        if (!ParseAttributes(element, error)) {
            return false;
        }
        SkipBlanks();
        if (Peek(L"/>")) {
            pos_ += 2;
            empty = true;
            return true;
        }
        if (Peek(L">")) {
            ++pos_;
            empty = false;
            return true;
        }
        return Fail(L"Expected start-tag closing", error);
    }

    bool ParseAttributes(MarkupNode& element, std::wstring& error) {
        while (true) {
            SkipBlanks();
            // Running off the end returns true here; ParseStartTag then reports the missing ">".
            if (AtEnd() || Peek(L">") || Peek(L"/")) {
                return true;
            }
            const std::wstring_view name = ReadName();
            if (name.empty()) {
                return Fail(L"Error while parsing attributes", error);
            }
            SkipBlanks();
            if (!Peek(L"=")) {
                return Fail(L"Error while parsing attributes", error);
            }
            ++pos_;
            SkipBlanks();
            // Only double-quoted values are accepted, and a quote ends the value with no escaping.
            if (!Peek(L"\"")) {
                return Fail(L"Expected attribute value", error);
            }
            ++pos_;
            const std::size_t end = text_.find(L'"', pos_);
            if (end == std::wstring_view::npos) {
                return Fail(L"Error while parsing attribute string", error);
            }
            // The length is measured on the raw text, before entities shrink it.
            if (end - pos_ > CSkinMarkup::kMaxAttributeLength) {
                return Fail(L"Attribute value too long", error);
            }
            // A repeated attribute name is stored again; FindAttribute returns the first
            // occurrence.
            element.attributes.emplace_back(std::wstring(name),
                                            ReplaceEntities(text_.substr(pos_, end - pos_)));
            pos_ = end + 1;
        }
    }

    bool ParseEndTag(const std::wstring& openName, std::wstring& error) {
        pos_ += 2;  // "</"
        const std::wstring_view name = ReadName();
        SkipBlanks();
        // The name must match the open element exactly, letter case included. Blanks may stand
        // before ">".
        if (name != openName || !Peek(L">")) {
            return Fail(L"Unmatched closing tag", error);
        }
        ++pos_;
        return true;
    }

    std::wstring_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

// A linear, case-sensitive search that returns the first attribute with that name.
const std::wstring* MarkupNode::FindAttribute(std::wstring_view attributeName) const {
    for (const auto& [name, value] : attributes) {
        if (name == attributeName) {
            return &value;
        }
    }
    return nullptr;
}

bool CSkinMarkup::Load(std::wstring_view text) {
    // Cleared first, so a failed load leaves no earlier tree behind and valid_ stays false.
    Release();
    MarkupNode root;
    std::wstring error;
    if (!MarkupParser(text).Parse(root, error)) {
        lastError_ = std::move(error);
        return false;
    }
    root_ = std::move(root);
    valid_ = true;
    return true;
}

void CSkinMarkup::Release() {
    root_ = MarkupNode{};
    valid_ = false;
    lastError_.clear();
}

// The tree is dropped as well, so that an error message never stands beside a valid tree.
void CSkinMarkup::SetLastErrorMessage(std::wstring message) {
    Release();
    lastError_ = std::move(message);
}

}  // namespace DuiLib
