#pragma once

#include <QString>

// How the report writes its numbers.
namespace ReportFormat {

// The shortest decimal text of x, padded in front to equal width for x below 100 (two
// blanks below 10, one below 100), so that sorting the texts sorts the numbers.
QString scoreText(double x);
// Two decimals, as every summary line shows them.
QString fixed2(double x);
// At most two decimals without trailing zeros ("#0.##"), halves away from zero.
QString upToTwoDecimals(double x);
// The same with halves to even, as the score band labels round.
QString upToTwoDecimalsHalfEven(double x);
// "%2d": right-aligned in two places.
QString number2(int n);

} // namespace ReportFormat
