#pragma once

#include "model/record_iterator.h"

#include <vector>

class TQ8ExamQuestion;

// Questions of a list that are shown together (a sheet's current set): it points at them
// and owns none. The list they belong to takes them out of its views when they go.
class QuestionView
{
public:
    void Append(TQ8ExamQuestion *question) { m_items.push_back(question); }
    void Clear() { m_items.clear(); }
    void Remove(const TQ8ExamQuestion *question) { std::erase(m_items, question); }
    int Count() const { return int(m_items.size()); }
    TQ8ExamQuestion *Items(int index) const { return m_items.at(size_t(index)); }
    auto begin() const { return RecordIterator(m_items.begin()); }
    auto end() const { return RecordIterator(m_items.end()); }

private:
    std::vector<TQ8ExamQuestion *> m_items;
};
