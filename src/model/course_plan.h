#pragma once

#include <QString>

#include <memory>
#include <vector>

class IniFile;
class TQ8C_Class;

// A teaching assignment of the teacher as the school keeps it: the class, the subject and
// the textbook, with a copy of the class and its roster so that the class is at hand
// offline too.
class TQ8CoursePlan
{
public:
    // Data files up to this version carry no class with the plan.
    static constexpr int kLastVersionWithoutClass = 23;

    TQ8CoursePlan();
    virtual ~TQ8CoursePlan();
    TQ8CoursePlan(const TQ8CoursePlan &) = delete;
    TQ8CoursePlan &operator=(const TQ8CoursePlan &) = delete;

    virtual std::unique_ptr<TQ8CoursePlan> Create() const;
    // The five keys; the class stays.
    virtual void Clear();
    // The keys and the class with its members; no source resets like Clear.
    virtual void Assign(const TQ8CoursePlan *source);
    // With the database container: the keys from the current row, then the class by the
    // class statement.
    virtual void LoadFromIni(IniFile &ini, const QString &section);
    // Ini containers only.
    virtual void SaveToIni(IniFile &ini, const QString &section);

    int Id = 0;
    int ClassId = 0;
    QString ClassName;
    QString CourseName;
    QString TextBook;
    TQ8C_Class &TeachClass() const { return *m_teachClass; }

private:
    std::unique_ptr<TQ8C_Class> m_teachClass;
};

// The teacher's course plans, read at sign-in or from the offline data file.
class TQ8CoursePlanList
{
public:
    TQ8CoursePlan *Add();
    int Count() const { return int(m_items.size()); }
    TQ8CoursePlan *Items(int index) const { return m_items.at(size_t(index)).get(); }
    void Clear() { m_items.clear(); }
    // Cleared, then a copy of every plan of source.
    void Assign(const TQ8CoursePlanList &source);
    // The class of the first plan that teaches classId; null when none does.
    const TQ8C_Class *TeachClassById(int classId) const;

    // Ini containers: ItemCount and section + "Item" + i; the database container: the rows
    // of its current section (the teacher's course plans statement).
    void LoadFromIni(IniFile &ini, const QString &section);
    void SaveToIni(IniFile &ini, const QString &section);

private:
    std::vector<std::unique_ptr<TQ8CoursePlan>> m_items;
};
