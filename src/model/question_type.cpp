/*
 * Maps question type codes and difficulty levels to display names, and tells the choice types and
 * the default option count of each type. name indexes its table by the code minus Single, so the
 * table must follow codes 1 to 11 in order.
 */
#include "model/question_type.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace QuestionType {

QString name(quint8 type)
{
    static const std::array<QString, 11> names = {
        u"单选题"_s,   u"多选题"_s,   u"判断题"_s, u"主观题"_s, u"填空题"_s,           u"复合单选"_s,
        u"复合填空"_s, u"复合主观题"_s, u"口语题"_s, u"展示题"_s, u"视频题（新增）"_s};
    return type >= Single && type <= Video ? names[type - Single] : QString();
}

bool isChoice(quint8 type)
{
    // True/false is not counted as a choice type, although its keys are letters.
    return type == Single || type == Multiple || type == CompositeSingle;
}

int defaultOptionCount(quint8 type)
{
    return type == TrueFalse ? kTrueFalseOptionCount : kDefaultOptionCount;
}

QString difficultyName(quint8 level)
{
    switch (level) {
    case 0:
        return {};
    case 1:
        return u"容易"_s;
    case 2:
        return u"中等"_s;
    case 3:
        return u"困难"_s;
    default:
        return u"未知"_s;
    }
}

} // namespace QuestionType
