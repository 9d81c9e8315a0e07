#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

// The iterator of a model list: walks the list's storage of owning or plain pointers and
// yields each record as a reference, so that every list reads alike in range-for:
//     for (TQ8ExamAnswer &answer : activity.Answers())
// Like Items(), a const list hands out its records for change.
template <typename Base>
class RecordIterator
{
public:
    using reference = decltype(**std::declval<const Base &>());
    using value_type = std::remove_cvref_t<reference>;
    using pointer = value_type *;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;
    using iterator_concept = std::forward_iterator_tag;

    RecordIterator() = default;
    explicit RecordIterator(Base base) : m_base(std::move(base)) {}

    reference operator*() const { return **m_base; }
    pointer operator->() const { return std::addressof(**m_base); }
    RecordIterator &operator++()
    {
        ++m_base;
        return *this;
    }
    RecordIterator operator++(int)
    {
        RecordIterator before = *this;
        ++m_base;
        return before;
    }
    bool operator==(const RecordIterator &other) const { return m_base == other.m_base; }

private:
    Base m_base{};
};
