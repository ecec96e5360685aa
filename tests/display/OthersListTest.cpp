// The others list's search against the plain search it stands for:
// findText(list, text) != 0, substrings across entries included.

#include "display/OthersList.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/TextConversions.h"

namespace kestrel {
namespace {

// Texts from a small alphabet, so that texts repeat, share their first
// eight bytes and differ only after them, and occur inside longer entries.
std::string randomText(std::mt19937& rng, std::size_t longest) {
    static const std::string kLetters = "QQ1A ";
    std::string text;
    const std::size_t length = rng() % (longest + 1);
    for (std::size_t i = 0; i < length; ++i) text.push_back(kLetters[rng() % kLetters.size()]);
    return text;
}

TEST(OthersList, AnswersAsThePlainSearch) {
    std::mt19937 rng(7);
    OthersList list;
    for (int round = 0; round < 3; ++round) {
        list.clear();
        for (int entry = 0; entry < 400; ++entry) {
            const std::string call = randomText(rng, 14);
            for (int query = 0; query < 20; ++query) {
                const std::string sought = randomText(rng, 14);
                SCOPED_TRACE("list '" + list.text() + "', text '" + sought + "'");
                ASSERT_EQ(list.contains(sought), findText(list.text(), sought) != 0);
                // Asked again: answered from what was found the first time.
                ASSERT_EQ(list.contains(sought), findText(list.text(), sought) != 0);
            }
            if (!list.contains(call)) list.appendEntry(call);
        }
    }
}

}  // namespace
}  // namespace kestrel
