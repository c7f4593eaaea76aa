// The open documents: which tab is active after each add, close and
// activation, that a document is found by its recovery id wherever its tab
// moved, and that only a change of the tabs marks a redraw.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/open_documents.hpp"

namespace tovu::editor {
namespace {

Document doc_with_id(std::uint64_t id) {
    Document doc = make_document(SampleStore(std::vector<float>(8, 0.5f)), 1, 48000, SourceFormat{});
    doc.recovery_id = id;
    return doc;
}

std::vector<std::uint64_t> tab_ids(const OpenDocuments& docs) {
    std::vector<std::uint64_t> ids;
    for (const Document& d : docs) ids.push_back(d.recovery_id);
    return ids;
}

TEST(OpenDocuments, ActiveTabAfterEachChange) {
    enum class Op { Close, Activate };
    struct Case {
        const char* name;
        std::uint64_t active_before;  // of the tabs 1, 2, 3
        Op op;
        std::uint64_t id;
        bool done;
        std::vector<std::uint64_t> tabs;
        std::uint64_t active;  // 0: none
    };
    const std::vector<Case> cases = {
        {"closing the active last tab activates the new last", 3, Op::Close, 3, true, {1, 2}, 2},
        {"closing a later tab keeps the active one", 1, Op::Close, 3, true, {1, 2}, 1},
        {"closing the active first tab activates the one in its place", 1, Op::Close, 1, true, {2, 3}, 2},
        {"closing an earlier tab keeps the active document", 2, Op::Close, 1, true, {2, 3}, 2},
        {"closing a document that is not open", 2, Op::Close, 9, false, {1, 2, 3}, 2},
        {"activating", 3, Op::Activate, 1, true, {1, 2, 3}, 1},
        {"activating a document that is not open", 3, Op::Activate, 9, false, {1, 2, 3}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenDocuments docs;
        for (std::uint64_t id : {1, 2, 3}) EXPECT_EQ(docs.add(doc_with_id(id)), id);
        ASSERT_EQ(docs.active()->recovery_id, 3u);  // the one added last
        ASSERT_TRUE(docs.activate(c.active_before));
        ASSERT_TRUE(docs.take_redraw());
        const bool done = c.op == Op::Close ? docs.close(c.id) : docs.activate(c.id);
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(docs.take_redraw(), c.done);  // only a change of the tabs draws anew
        EXPECT_EQ(tab_ids(docs), c.tabs);
        ASSERT_TRUE(docs.active());
        EXPECT_EQ(docs.active()->recovery_id, c.active);
        EXPECT_EQ(&docs.at(docs.active_index()), docs.active());
    }
}

TEST(OpenDocuments, DocumentsAreFoundByIdentityAsTabsMove) {
    OpenDocuments docs;
    EXPECT_EQ(docs.active(), nullptr);
    for (std::uint64_t id : {5, 7, 9}) docs.add(doc_with_id(id));
    docs.find(9)->markers = {42};
    docs.close(5);
    docs.close(7);
    ASSERT_NE(docs.find(9), nullptr);
    EXPECT_EQ(docs.find(9)->markers, std::vector<Frame>{42});
    EXPECT_EQ(docs.find(7), nullptr);
    EXPECT_EQ(docs.active(), docs.find(9));
    docs.close(9);
    EXPECT_TRUE(docs.empty());
    EXPECT_EQ(docs.active(), nullptr);
    EXPECT_EQ(docs.active_index(), 0u);
}

}  // namespace
}  // namespace tovu::editor
