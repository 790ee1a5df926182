// Editing of numbers for output: Iw, Fw.d and the free-format integer and
// real items. Rounding is decided on the exact binary value of the double:
// std::to_chars rounds correctly with halfway cases to even; a halfway case
// that must go away from zero is detected exactly and adjusted.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "textio/textio.hpp"

namespace textio {

namespace {

// True when |x| lies exactly halfway between two multiples of 10^p, that is
// when 2|x| / 10^p is an odd integer. With |x| = M 2^E and M odd:
// for p <= 0, 2|x| 10^-p = M 5^-p 2^(E+1-p) is odd exactly when E = p - 1;
// for p > 0, it needs in addition that 5^p divides M.
bool is_halfway(double x, int p) {
    if (x == 0.0 || !std::isfinite(x)) return false;
    int e = 0;
    const double m = std::frexp(std::fabs(x), &e);  // m in [0.5, 1)
    auto mant = static_cast<std::uint64_t>(std::ldexp(m, 53));
    int exp2 = e - 53;
    while ((mant & 1u) == 0) {
        mant >>= 1;
        ++exp2;
    }
    if (exp2 != p - 1) return false;
    if (p <= 0) return true;
    for (int i = 0; i < p; ++i) {
        if (mant % 5 != 0) return false;
        mant /= 5;
    }
    return true;
}

// Adds one unit in the last digit of a decimal digit string ("0.12" ->
// "0.13", "9.99" -> "10.00"); points are passed over.
void increment_last_digit(std::string& s) {
    for (std::size_t i = s.size(); i-- > 0;) {
        if (s[i] == '.') continue;
        if (s[i] == '9') {
            s[i] = '0';
            continue;
        }
        ++s[i];
        return;
    }
    s.insert(s.begin(), '1');
}

std::string chars_fixed(double ax, int d) {
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::fixed, d);
    if (res.ec != std::errc()) return std::string();
    return std::string(buf, res.ptr);
}

// |x| in fixed point with d decimals, rounded by the given rule. The result
// always carries a decimal point.
std::string magnitude_fixed(double ax, int d, Rounding rounding) {
    std::string s;
    if (rounding == Rounding::HalfAway && is_halfway(ax, -d)) {
        s = chars_fixed(ax, d + 1);  // exact: ends in 5
        s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        increment_last_digit(s);
    } else {
        s = chars_fixed(ax, d);
    }
    if (d == 0) s += '.';
    return s;
}

// |x| in scientific form with `decimals` digits after the point: the
// mantissa digits "d.ddd" and the decimal exponent.
void magnitude_scientific(double ax, int decimals, Rounding rounding, std::string& mantissa, int& exponent) {
    char buf[128];
    auto res = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, decimals);
    std::string s(buf, res.ptr);
    auto epos = s.find('e');
    mantissa = s.substr(0, epos);
    exponent = std::atoi(s.c_str() + epos + 1);
    if (rounding == Rounding::HalfAway && is_halfway(ax, exponent - decimals)) {
        // The halfway value has exactly decimals+1 digits; round it up.
        res = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, decimals + 1);
        s.assign(buf, res.ptr);
        epos = s.find('e');
        mantissa = s.substr(0, epos - 1);
        exponent = std::atoi(s.c_str() + epos + 1);
        increment_last_digit(mantissa);
        if (mantissa.size() > static_cast<std::size_t>(decimals) + 2) {
            // 9.99..9 became 10.00..0
            mantissa = "1." + std::string(static_cast<std::size_t>(decimals), '0');
            ++exponent;
        }
    }
}

bool all_zero_digits(const std::string& s) {
    for (char c : s)
        if (c >= '1' && c <= '9') return false;
    return true;
}

std::string right_justify(const std::string& s, int w) {
    if (static_cast<int>(s.size()) >= w) return s;
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

}  // namespace

long long nearest_integer(double x) {
    if (!std::isfinite(x) || std::fabs(x) > 9.0e18) return INT64_MIN;
    return std::llround(x);
}

std::string edit_integer(long long value, int w) {
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return right_justify(s, w);
}

std::string edit_fixed(double value, int w, int d, Rounding rounding) {
    const std::string stars(static_cast<std::size_t>(w), '*');
    if (!std::isfinite(value)) return stars;
    const double ax = std::fabs(value);
    if (ax >= std::pow(10.0, w)) return stars;
    std::string s = magnitude_fixed(ax, d, rounding);
    if (std::signbit(value) && !all_zero_digits(s)) s.insert(s.begin(), '-');
    if (static_cast<int>(s.size()) > w) {
        // Drop the leading zero of a value below 1 when there is no room.
        const std::size_t zero = (s[0] == '-') ? 1 : 0;
        if (s.size() > zero + 1 && s[zero] == '0' && s[zero + 1] == '.') s.erase(zero, 1);
    }
    if (static_cast<int>(s.size()) > w) return stars;
    return right_justify(s, w);
}

std::string edit_text(std::string_view text, int w) {
    if (w < 0) return std::string(text);
    const auto width = static_cast<std::size_t>(w);
    if (text.size() >= width) return std::string(text.substr(0, width));
    return std::string(width - text.size(), ' ') + std::string(text);
}

std::string free_integer(long long value) { return right_justify(std::to_string(value), 12); }

// Reals take 24 columns: when the value rounded to 15 significant digits lies
// from 0.1 up to (not including) 10^15, fixed point with 15 significant
// digits in 19 columns followed by 5 blanks; otherwise, zero included, the
// exponent form d.dddddddddddddddE+ddd right-justified in 24 columns.
std::string free_real(double value, Rounding rounding) {
    if (std::isnan(value)) return right_justify("NaN", 24);
    if (std::isinf(value)) return right_justify(value > 0 ? "Infinity" : "-Infinity", 24);
    const double ax = std::fabs(value);
    const char* sign = std::signbit(value) && ax != 0.0 ? "-" : "";
    if (ax != 0.0) {
        std::string mantissa;
        int exponent = 0;
        magnitude_scientific(ax, 14, rounding, mantissa, exponent);
        if (exponent >= -1 && exponent <= 14) {
            std::string s(sign);
            s.append(magnitude_fixed(ax, 14 - exponent, rounding));
            s = right_justify(s, 19);
            s.append(5, ' ');
            return s;
        }
    }
    std::string mantissa = "0.000000000000000";
    int exponent = 0;
    if (ax != 0.0) magnitude_scientific(ax, 15, rounding, mantissa, exponent);
    std::string digits = std::to_string(std::abs(exponent));
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return right_justify(std::string(sign) + mantissa + (exponent < 0 ? "E-" : "E+") + digits, 24);
}

}  // namespace textio
