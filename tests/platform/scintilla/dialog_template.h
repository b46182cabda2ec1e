// An in-memory dialog template (the layout a resource compiler writes), for
// dialogs whose controls name a window class by its text.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

namespace dialog_test {

class DialogTemplate {
public:
    DialogTemplate(DWORD style, short cx, short cy, const std::u16string &title) {
        DLGTEMPLATE header{};
        header.style = style | DS_SETFONT;
        header.cx = cx;
        header.cy = cy;
        Add(&header, sizeof(header));
        Word(0);  // no menu
        Word(0);  // the dialog class
        Text(title);
        Word(8);
        Text(u"MS Shell Dlg");
    }

    void Control(WORD id, const std::u16string &className, DWORD style, short x, short y, short cx, short cy,
                 const std::u16string &text = u"") {
        Align();
        DLGITEMTEMPLATE item{};
        item.style = style | WS_CHILD | WS_VISIBLE;
        item.x = x;
        item.y = y;
        item.cx = cx;
        item.cy = cy;
        item.id = id;
        Add(&item, sizeof(item));
        Text(className);
        Text(text);
        Word(0);  // no creation data
        // cdit is the ninth byte of the header.
        WORD count = 0;
        std::memcpy(&count, bytes_.data() + 8, sizeof(count));
        count++;
        std::memcpy(bytes_.data() + 8, &count, sizeof(count));
    }

    LPCDLGTEMPLATE Get() {
        // Kept 4-byte aligned for the reader.
        aligned_.assign((bytes_.size() + 3) / 4, 0);
        std::memcpy(aligned_.data(), bytes_.data(), bytes_.size());
        return reinterpret_cast<LPCDLGTEMPLATE>(aligned_.data());
    }

private:
    void Add(const void *data, size_t size) {
        const auto *p = static_cast<const unsigned char *>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    void Word(WORD w) { Add(&w, sizeof(w)); }
    void Text(const std::u16string &s) { Add(s.c_str(), (s.size() + 1) * sizeof(char16_t)); }
    void Align() {
        while (bytes_.size() % 4)
            bytes_.push_back(0);
    }

    std::vector<unsigned char> bytes_;
    std::vector<DWORD> aligned_;
};

}  // namespace dialog_test
