/*
 * Implements Dialogs for tests: every call records its text in a public list and returns an answer
 * the test set beforehand. Messages go to shownTitles and shown. Confirmations and yes/no/cancel
 * questions go to asked. Text prompts record title, prompt and initial value joined by '|', then
 * take their answer from the front of textAnswers.
 */
#pragma once

#include "core/dialogs.h"

#include <QStringList>

#include <deque>

// Answers for the teacher in tests and records what the program said.
class ScriptedDialogs final : public Dialogs
{
public:
    void showMessage(const QString &title, const QString &text, Icon) override
    {
        shownTitles.append(title);
        shown.append(text);
    }

    bool confirm(const QString &, const QString &text) override
    {
        asked.append(text);
        return confirmAnswer;
    }

    Choice askYesNoCancel(const QString &, const QString &text) override
    {
        asked.append(text);
        return choiceAnswer;
    }

    std::optional<QString> askText(const QString &title, const QString &prompt, const QString &initial) override
    {
        asked.append(title + u'|' + prompt + u'|' + initial);
        // With nothing queued the prompt returns nullopt; a queued nullopt is also returned as it
        // is, so a test can mix empty answers with texts.
        if (textAnswers.empty())
            return std::nullopt;
        const std::optional<QString> answer = textAnswers.front();
        textAnswers.pop_front();
        return answer;
    }

    QStringList shownTitles;
    QStringList shown;
    QStringList asked;
    bool confirmAnswer = true;
    Choice choiceAnswer = Choice::Yes;
    std::deque<std::optional<QString>> textAnswers;
};
