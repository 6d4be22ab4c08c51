/*
 * Tests UnsavedDecision, which holds at most one open question about unsaved changes: ask stores a
 * receiver and opens the question, answer closes it and hands the choice to that receiver once,
 * and subscribers hear each opening and closing. The fixture records the open flag observers are
 * told, so each test checks both the receiver's calls and the sequence of notifications.
 */
#include "shell/unsaved_decision.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace quild;
using namespace quild::shell;

namespace {

struct Decision : ::testing::Test {
    UnsavedDecision decision;
    std::vector<bool> seen;  // the open flag as the observers heard it
    // Declared after decision and seen so both exist when the lambda is stored; as the last member
    // it is destroyed first, before seen goes away.
    Subscription sub = decision.subscribe([this](bool, bool open) { seen.push_back(open); });
};

// Collects what one receiver was handed.
struct Receiver {
    std::vector<UnsavedChoice> got;
    // The returned callback points at this Receiver, which must outlive the question it answers.
    UnsavedDecision::Receiver fn() {
        return [this](UnsavedChoice c) { got.push_back(c); };
    }
};

}  // namespace

TEST_F(Decision, OneAnswerPerOpeningReachesTheReceiver) {
    for (UnsavedChoice choice : {UnsavedChoice::Save, UnsavedChoice::SaveAs, UnsavedChoice::Discard,
                                 UnsavedChoice::Cancel}) {
        SCOPED_TRACE(unsavedChoiceName(choice));
        seen.clear();
        Receiver r;
        decision.ask(r.fn());
        EXPECT_TRUE(decision.isOpen());
        EXPECT_TRUE(r.got.empty());
        decision.answer(choice);
        // An answer after closing reaches nobody, so got keeps one entry.
        decision.answer(UnsavedChoice::Save);  // closed again: ignored
        EXPECT_FALSE(decision.isOpen());
        EXPECT_EQ(r.got, std::vector<UnsavedChoice>{choice});
        EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    }
}

TEST_F(Decision, ASecondRequestWhileOpenIsAnsweredCancelAndTheFirstGoesOn) {
    Receiver first, second;
    decision.ask(first.fn());
    decision.ask(second.fn());
    // The second asker is answered Cancel at once, and no notification is sent for it.
    EXPECT_EQ(second.got, std::vector<UnsavedChoice>{UnsavedChoice::Cancel});
    EXPECT_TRUE(first.got.empty());
    EXPECT_TRUE(decision.isOpen());
    EXPECT_EQ(seen, std::vector<bool>{true});  // the open question was left alone

    decision.answer(UnsavedChoice::Discard);
    EXPECT_EQ(first.got, std::vector<UnsavedChoice>{UnsavedChoice::Discard});
    // The first question's answer is not passed on to the second receiver.
    EXPECT_EQ(second.got.size(), 1u);
}

TEST_F(Decision, AnAnswerWithNothingOpenChangesNothing) {
    decision.answer(UnsavedChoice::Discard);
    EXPECT_FALSE(decision.isOpen());
    EXPECT_TRUE(seen.empty());
}

TEST_F(Decision, TheQuestionIsClosedBeforeTheReceiverHearsSoItMayAskAgain) {
    Receiver again;
    std::optional<bool> openWhenAnswered;
    decision.ask([&](UnsavedChoice) {
        // Recorded inside the receiver: the question must already be closed at this point.
        openWhenAnswered = decision.isOpen();
        decision.ask(again.fn());
    });
    decision.answer(UnsavedChoice::SaveAs);
    EXPECT_EQ(openWhenAnswered, false);
    EXPECT_TRUE(again.got.empty());  // a real second question, not an automatic "cancel"
    EXPECT_TRUE(decision.isOpen());
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
}

TEST_F(Decision, AnObserverThatAnswersAtOnceReachesTheReceiver) {
    Subscription answering = decision.subscribe([this](bool, bool open) {
        // The receiver still gets Save, so ask must have stored it before telling observers the
        // question is open.
        if (open) decision.answer(UnsavedChoice::Save);
    });
    Receiver r;
    decision.ask(r.fn());
    EXPECT_EQ(r.got, std::vector<UnsavedChoice>{UnsavedChoice::Save});
    EXPECT_FALSE(decision.isOpen());
}

TEST(UnsavedChoiceName, NamesAsTheDialogKnowsThem) {
    EXPECT_EQ(unsavedChoiceName(UnsavedChoice::Save), "save");
    EXPECT_EQ(unsavedChoiceName(UnsavedChoice::SaveAs), "saveAs");
    EXPECT_EQ(unsavedChoiceName(UnsavedChoice::Discard), "discard");
    EXPECT_EQ(unsavedChoiceName(UnsavedChoice::Cancel), "cancel");
}
