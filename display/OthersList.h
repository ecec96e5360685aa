// OthersList: the text of SpotPlotter's others list, with a fast and exact
// answer to whether a call already occurs anywhere in it.
//
// The list is one text that is emptied once per pass and otherwise only
// grows, by a call and one blank at a time. plotSpot asks, for every record
// of another call, whether findText(list, call) is non-zero: anywhere, so a
// call inside a longer entry, or across an entry and the blank behind it,
// counts as found. With a long log the list reaches hundreds of kilobytes,
// and a plain search per record would dominate the whole pass, so:
//
// - a text found once stays found until the list is emptied (the list only
//   grows), so found texts are remembered in a hash set and a repeat costs
//   one lookup;
// - a first search uses an index of every 4-byte window of the list (hash
//   chains of positions, extended as the list grows); a text of 4 bytes or
//   more looks up its first 4 bytes and compares the candidates, shorter
//   texts use tables of the 1-, 2- and 3-byte windows present.
//
// contains() always gives exactly findText(text(), sought) != 0. Built with
// Search::Plain it is that plain search, for tests that compare the two.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class OthersList {
public:
    enum class Search { Indexed, Plain };

    explicit OthersList(Search search = Search::Indexed);

    void clear();
    // The list becomes `text`, as if its entries had been appended one by
    // one (what was found so far is forgotten; it is found again).
    void assign(std::string_view text);
    // Appends the call and one blank.
    void appendEntry(std::string_view call);
    // findText(text(), sought) != 0.
    bool contains(std::string_view sought);

    const std::string& text() const { return text_; }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // A remembered found text: the bytes at text_[position, position + length).
    // Twelve bytes, as a list of 10^5 distinct calls remembers them all.
    struct Known {
        std::uint32_t hash = 0;
        std::uint32_t position = kNone;  // kNone: empty slot
        std::uint32_t length = 0;
    };
    // A call's first eight bytes hashed with one multiplication (the bytes
    // past them, rare in a call, folded in one by one).
    static std::uint32_t hashOf(std::string_view text);

    bool search(std::string_view sought) const;
    void indexFrom(std::size_t oldSize);
    void indexTrigram(std::size_t at);
    void remember(std::uint32_t position, std::uint32_t length, std::uint32_t hash);
    bool isKnown(std::string_view sought, std::uint32_t hash) const;
    std::uint32_t positionOf(std::string_view sought) const;

    Search mode_;
    std::string text_;

    // Windows of 4 bytes: head_[bucket] is the last window start in that
    // bucket, next_[start] the one before it.
    std::vector<std::uint32_t> head_;
    std::vector<std::uint32_t> next_;
    // Windows of 1, 2 and 3 bytes present (the 3-byte table is made on the
    // first 3-byte query of a run).
    std::vector<bool> bytes_;
    std::vector<bool> pairs_;
    std::vector<bool> trigrams_;
    bool trigramsOn_ = false;

    std::vector<Known> known_;
    std::size_t knownCount_ = 0;
};

}  // namespace kestrel
