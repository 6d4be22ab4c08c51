// Writes the large benchmark corpus: a requirements document of 20,000 items (about 60 MB, 200
// embedded images), a four-document project whose design items are linked upstream, and a trace
// project of 20,000 records per design document with 60,000 links in which one requirement is
// reached by exactly 1,000 records (trace_project.mlproj; that requirement is the first link of
// the first basic-design item), and 1,000,000 small records without ids as a file from before
// record ids (bare_records.mld).
//
// Usage: make_corpus OUTPUT_DIR
//
// The output is byte-for-byte the same on every run (fixed-seed generator), so timings taken on
// different days compare the same input.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "bench/file_sink.h"
#include "core/catalogue/catalogue.h"
#include "core/json/value.h"
#include "core/json/write.h"
#include "core/model/document_model.h"

namespace {

using quild::json::Member;
using quild::json::Value;

// xoshiro256** seeded through splitmix64: fast, small and identical on every platform.
class Rng {
public:
    // Each of the four state words takes one splitmix64 step of the seed: advance it by a fixed
    // increment, then mix the result. The same seed therefore always yields the same state and the
    // same stream.
    explicit Rng(std::uint64_t seed) {
        for (auto& s : s_) {
            seed += 0x9e3779b97f4a7c15ULL;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            s = z ^ (z >> 31);
        }
    }
    // The xoshiro256** step. The output is scrambled from the second state word before the state
    // moves on. t is taken before s_[1] changes because the update needs its old value.
    std::uint64_t next() {
        const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }
    // Uniform enough for picking words: n is tiny next to 2^64.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    // Inclusive on both ends: between(1, 3) is 1 + below(3), so it gives 1, 2 or 3.
    int between(int lo, int hi) { return lo + static_cast<int>(below(static_cast<std::size_t>(hi - lo + 1))); }
    // N comes from the array type. Adding entries to a word list changes which words come out, but
    // not how many numbers are drawn.
    template <class T, std::size_t N>
    const T& pick(const T (&list)[N]) { return list[below(N)]; }

private:
    // Called only with 7 and 45 here, so neither shift is by 64.
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t s_[4];
};

// Shorthand so nested objects can be written as brace lists of key and value members.
Value obj(std::initializer_list<Member> members) { return Value::object(std::vector<Member>(members)); }

// A record id in the canonical UUID version 4 form, drawn from the generator.
std::string rid(Rng& rng) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::uint64_t hi = rng.next(), lo = rng.next();
    hi = (hi & ~0xf000ULL) | 0x4000ULL;                      // version 4
    lo = (lo & ~(0xcULL << 60)) | (0x8ULL << 60);           // variant 10xx
    std::string out;
    out.reserve(36);
    // Hex digit i reads nibble i from the top of hi (i < 16) or of lo. Digit 12, the first of the
    // third group, is the version nibble set above. Digit 16, the first of the fourth group,
    // carries the variant bits. Dashes before digits 8, 12, 16 and 20 give 36 characters in the
    // 8-4-4-4-12 layout.
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) out += '-';
        std::uint64_t word = i < 16 ? hi : lo;
        out += kHex[(word >> (60 - 4 * (i % 16))) & 0xf];
    }
    return out;
}

// Base64 with padding gives four characters per started group of three bytes, which the reserve
// computes: 4 bytes give (4 + 2) / 3 * 4 = 8.
std::string base64(const std::vector<unsigned char>& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Only whole triples pass i + 2 < size, so at most two bytes remain for the tail.
    for (; i + 2 < bytes.size(); i += 3) {
        std::uint32_t v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One leftover byte gives two characters and "=="; two give three characters and one "=". For
    // the single byte 0x4d, v is 0x4d0000, v >> 18 is 19 and (v >> 12) & 63 is 16, so the output
    // is TQ==.
    if (std::size_t rest = bytes.size() - i) {
        std::uint32_t v = bytes[i] << 16 | (rest == 2 ? bytes[i + 1] << 8 : 0);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// ---- Japanese business text -----------------------------------------------------------------

constexpr const char* kSubjects[] = {
    "本システム", "管理画面", "利用者", "運用担当者", "夜間バッチ", "認証基盤", "帳票出力機能",
    "外部連携サーバ", "データベース", "監視システム", "通知機能", "検索機能", "承認ワークフロー",
    "受付窓口", "経理部門", "営業担当者"};
constexpr const char* kObjects[] = {
    "ログイン履歴", "受注データ", "顧客情報", "在庫数", "請求書", "操作ログ", "設定値",
    "アクセス権限", "バックアップ", "エラーメッセージ", "集計結果", "添付ファイル", "出荷指示",
    "取引先マスタ", "売上伝票", "パスワード", "監査証跡", "見積書"};
constexpr const char* kEndings[] = {
    "を登録できること。", "を一覧表示できること。", "を5秒以内に検索できること。",
    "を暗号化して保存すること。", "をCSV形式で出力できること。", "を日次で集計すること。",
    "の変更履歴を7年間保持すること。", "を権限に応じて制限すること。", "を画面上で確認できること。",
    "を保存期間経過後に自動的に削除すること。", "を外部システムへ連携すること。",
    "の不整合を検知した場合は担当者へ通知すること。"};
// sentence() joins the pick directly to the subject, so the empty entries leave some sentences
// without a leading condition.
constexpr const char* kConditions[] = {
    "", "", "業務時間内は", "障害発生時は", "月末締め処理では", "同時接続数が500を超える場合も",
    "管理者の承認後に", "夜間バッチにて", "全拠点において", "繁忙期においても"};
constexpr const char* kActions[] = {"登録", "参照", "出力", "削除", "集計", "監視",
                                    "連携", "承認", "検索", "更新", "通知", "保管"};
constexpr const char* kChecks[] = {
    "試験環境で", "本番相当のデータ量で", "負荷試験にて", "利用者受入試験にて", "結合試験にて"};
constexpr const char* kCheckEndings[] = {
    "が仕様どおり動作することを確認する。", "の応答時間が3秒以内であることを確認する。",
    "がエラーなく処理されることを確認する。", "の結果が現行システムと一致することを確認する。",
    "の操作ログが記録されていることを確認する。"};
// Three of the nine notes are empty, so about one item in three has an empty note.
constexpr const char* kNotes[] = {
    "", "", "", "現行システムの仕様を踏襲する。", "第2期で対応予定。", "顧客と協議中。",
    "関連法令の改正に注意すること。", "性能要件と合わせて確認する。", "運用部門の合意済み。"};
constexpr const char* kPriorities[] = {"高", "中", "低"};
constexpr const char* kRequirementReviews[] = {"OK", "保留", "却下", ""};
constexpr const char* kDesignReviews[] = {"OK", "NG", "保留", ""};
constexpr const char* kKinds[] = {"機能要件", "非機能要件", "制約条件", "前提条件", "運用要件",
                                  "移行要件", "セキュリティ要件", "性能要件", "可用性要件",
                                  "保守要件"};
constexpr const char* kDomains[] = {"受注管理", "在庫管理", "会計", "顧客管理", "帳票",
                                    "出荷管理", "購買管理", "人事", "分析基盤", "共通基盤"};
constexpr const char* kDesignDivisions[] = {"システム構成", "機能設計", "データ設計",
                                            "外部インターフェース", "セキュリティ設計", "画面設計",
                                            "クラス設計", "API設計", "DB設計", "バッチ設計"};
constexpr const char* kPeople[] = {"佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "山本", "中村"};
constexpr const char* kIssueResults[] = {"", "未対応", "対応中", "完了", "保留", "却下"};
constexpr const char* kColumnLabels[] = {"項目名", "型", "桁数", "必須", "初期値", "説明",
                                         "画面ID", "権限", "条件", "値"};
constexpr const char* kCells[] = {"文字列", "数値", "日付", "○", "－", "10", "256", "YYYY-MM-DD",
                                  "半角英数字のみ", "未設定時はNULL", "前ゼロ埋め", "税込金額"};
constexpr double kWidths[] = {2.0, 2.5, 3.0, 4.0, 6.0};
// "w" is listed twice, so it is drawn about half the time.
constexpr const char* kAligns[] = {"w", "w", "center", "e"};

// A sentence is condition, subject, は, object and ending. Each call draws exactly four numbers.
std::string sentence(Rng& rng) {
    std::string s = rng.pick(kConditions);
    s += rng.pick(kSubjects);
    s += "は";
    s += rng.pick(kObjects);
    s += rng.pick(kEndings);
    return s;
}

// Gives between(lo, hi) sentences, each prefixed with bullet and separated by newlines, with none
// after the last. lines(rng, 5, 9) gives five to nine lines.
std::string lines(Rng& rng, int lo, int hi, const char* bullet = "") {
    std::string s;
    for (int n = rng.between(lo, hi), i = 0; i < n; ++i) {
        if (i) s += '\n';
        s += bullet;
        s += sentence(rng);
    }
    return s;
}

// Always three draws: object, action and the coin that adds 機能 about half the time.
std::string title(Rng& rng) {
    std::string s = rng.pick(kObjects);
    s += "の";
    s += rng.pick(kActions);
    if (rng.below(2)) s += "機能";
    return s;
}

// Gives two to four check lines, each starting with ・ and built from a check, an object and an
// ending.
std::string acceptance(Rng& rng) {
    std::string s;
    for (int n = rng.between(2, 4), i = 0; i < n; ++i) {
        if (i) s += '\n';
        s += "・";
        s += rng.pick(kChecks);
        s += rng.pick(kObjects);
        s += rng.pick(kCheckEndings);
    }
    return s;
}

// Days stop at 28 so every month yields a valid date. The year is fixed and only month and day are
// drawn.
std::string date(Rng& rng) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "2024-%02d-%02d", rng.between(1, 12), rng.between(1, 28));
    return buf;
}

// number(3, 12) gives "3-12": the group number, then the sequence inside the group.
std::string number(int category, int seq) { return std::to_string(category) + "-" + std::to_string(seq); }

// Every row holds four cells, matching the four columns. Draws run in a fixed order: three per
// column, twenty cells, then the table name.
Value table(Rng& rng, std::string tableNo) {
    std::vector<Value> columns, rows;
    for (int c = 0; c < 4; ++c)
        columns.push_back(obj({{"label", rng.pick(kColumnLabels)},
                               {"width_cm", rng.pick(kWidths)},
                               {"align", rng.pick(kAligns)}}));
    for (int r = 0; r < 5; ++r) {
        std::vector<Value> cells;
        for (int c = 0; c < 4; ++c) cells.emplace_back(rng.pick(kCells));
        rows.push_back(Value::array(std::move(cells)));
    }
    return obj({{"table_no", std::move(tableNo)},
                {"table_name", std::string(rng.pick(kObjects)) + "定義"},
                {"columns", Value::array(std::move(columns))},
                {"rows", Value::array(std::move(rows))}});
}

// A PNG chunk: length, type, data and the checksum over type and data.
void appendChunk(std::vector<unsigned char>& png, const char* type, const std::vector<unsigned char>& data) {
    // Writes big-endian, as PNG stores both the chunk length and the CRC.
    auto be32 = [&](std::uint32_t v) {
        for (int k = 3; k >= 0; --k) png.push_back(static_cast<unsigned char>(v >> (8 * k)));
    };
    be32(static_cast<std::uint32_t>(data.size()));
    // typeAt marks where the type starts, so the CRC covers type and data but not the length in
    // front of them.
    const std::size_t typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    be32(static_cast<std::uint32_t>(crc32(0, png.data() + typeAt, static_cast<uInt>(png.size() - typeAt))));
}

// A real RGB PNG, 200 pixels wide, of the noise bytes (as incompressible as a photograph): its
// pixel rows in stored (not compressed) deflate blocks, so the bytes do not depend on the zlib
// version.
std::vector<unsigned char> noisePng(const std::vector<unsigned char>& noise) {
    // Bytes past the last whole 600-byte row are dropped. figure() draws 113,664 to 115,711 bytes,
    // which gives 189 to 192 rows of 601 bytes each, counting the filter byte.
    const std::uint32_t width = 200, height = static_cast<std::uint32_t>(noise.size() / (3 * width));
    std::vector<unsigned char> raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        raw.insert(raw.end(), noise.begin() + y * 3 * width, noise.begin() + (y + 1) * 3 * width);
    }
    // Builds a zlib stream: header, stored deflate blocks of at most 65,535 bytes each (the
    // largest a stored block can hold), then the checksum.
    std::vector<unsigned char> z = {0x78, 0x01};
    for (std::size_t at = 0; at < raw.size(); at += 65535) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        // The first block byte is 1 only on the last block, marking it final with the stored type.
        // LEN follows little-endian, then NLEN, its ones' complement. 189 rows make 113,589 bytes,
        // sent as blocks of 65,535 and 48,054.
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<unsigned char>(n & 0xFF));
        z.push_back(static_cast<unsigned char>(n >> 8));
        z.push_back(static_cast<unsigned char>(~n & 0xFF));
        z.push_back(static_cast<unsigned char>((~n >> 8) & 0xFF));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    // Adler-32 starts from 1 and covers raw, filter bytes included, not z. It follows the blocks
    // big-endian.
    const auto adler = static_cast<std::uint32_t>(adler32(1, raw.data(), static_cast<uInt>(raw.size())));
    for (int k = 3; k >= 0; --k) z.push_back(static_cast<unsigned char>(adler >> (8 * k)));
    // The signature comes first, then the IHDR, IDAT and IEND chunks in the order the format
    // requires.
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    std::vector<unsigned char> header;
    for (std::uint32_t v : {width, height})
        for (int k = 3; k >= 0; --k) header.push_back(static_cast<unsigned char>(v >> (8 * k)));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, not interlaced
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", z);
    appendChunk(png, "IEND", {});
    return png;
}

Value figure(Rng& rng, std::string figureNo) {
    // About 112 KB of noise, as a photograph or screenshot would be, as a PNG. The generator is
    // drawn from as when these bytes stood behind a bare PNG signature, so the rest of the corpus
    // stays the same.
    std::vector<unsigned char> noise(112 * 1024 - 1024 + rng.below(2048));
    // Each next() fills eight bytes, lowest first; the last word may be only partly used. The
    // size's below(2048) is drawn before this loop, and the noise costs size / 8 draws rounded up.
    for (std::size_t i = 0; i < noise.size(); i += 8) {
        std::uint64_t w = rng.next();
        for (std::size_t k = 0; k < 8 && i + k < noise.size(); ++k) noise[i + k] = static_cast<unsigned char>(w >> (8 * k));
    }
    const std::vector<unsigned char> bytes = noisePng(noise);
    // The PNG goes into data as base64 text, so each figure adds about four thirds of its byte
    // count to the file.
    return obj({{"figure_no", std::move(figureNo)},
                {"caption", std::string(rng.pick(kSubjects)) + "の画面イメージ"},
                {"mime", "image/png"},
                {"data", base64(bytes)},
                {"intrinsic_w", rng.between(640, 1920)},
                {"intrinsic_h", rng.between(480, 1080)}});
}

// ---- documents ------------------------------------------------------------------------------

enum class Kind { Requirements, BasicDesign, DetailDesign, IssueTracker };

// A document has groups * itemsPerGroup items. Serial numbers run across all groups, from 0.
struct Shape {
    Kind kind;
    int groups;
    int itemsPerGroup;
    int figureEvery;  // every n-th item carries an image; 0 for none
};

// rids holds every item's id in document order, so rids[serial] is that item's id. The link rules
// in traceProject index it this way.
struct Built {
    Value document;
    std::vector<std::string> rids;
};

// The summary lines are drawn only when withSummary is set. The other members are fixed strings.
Value docMeta(Rng& rng, std::string_view titleText, bool withSummary) {
    std::vector<Member> m{{"タイトル", titleText}};
    if (withSummary) m.push_back({"概要", lines(rng, 3, 4)});
    m.push_back({"対象プロジェクト", "次期基幹システム刷新プロジェクト"});
    m.push_back({"更新日", "2024-06-28"});
    return Value::object(std::move(m));
}

// Items of the design slots trace to one to three distinct records of the slot above.
Value linksTo(Rng& rng, const std::vector<std::string>& upstream) {
    std::vector<Value> links;
    // Draws until n distinct ids are held, so upstream must not be empty. Each duplicate is
    // redrawn and takes more numbers from the generator.
    for (int n = rng.between(1, 3); static_cast<int>(links.size()) < n;) {
        const std::string& r = upstream[rng.below(upstream.size())];
        bool seen = false;
        for (const Value& l : links) seen = seen || l.str() == r;
        if (!seen) links.emplace_back(r);
    }
    return Value::array(std::move(links));
}

// The `links` of the item with that serial number (from 0 in document order).
using LinkRule = std::function<Value(Rng&, std::size_t serial)>;

LinkRule randomLinksTo(const std::vector<std::string>& upstream) {
    // An empty upstream gives an empty rule, and buildDocument then writes no links. The lambda
    // keeps a reference to upstream, so that vector must outlive every call of the rule.
    if (upstream.empty()) return {};
    return [&upstream](Rng& rng, std::size_t) { return linksTo(rng, upstream); };
}

// For each item the id is drawn first, then the kind's fields, then an optional table, figure and
// links, all from the one generator. Any change in the order or count of draws therefore changes
// every later byte of the output.
Built buildDocument(Rng& rng, const Shape& shape, const LinkRule& links) {
    // Indexed by Kind, so the order must follow the enum.
    static constexpr const char* kTemplateIds[] = {"requirements_doc", "basic_design",
                                                   "detail_design", "issue_tracker_simple"};
    const Value* templ = quild::findTemplate(kTemplateIds[static_cast<int>(shape.kind)]);
    if (!templ) {
        std::fprintf(stderr, "make_corpus: template catalogue is missing an entry\n");
        std::exit(1);
    }
    // True for requirements as well as both design kinds. It selects category-seq numbering,
    // tables and group summaries.
    const bool design = shape.kind != Kind::IssueTracker;
    Built out;
    std::vector<Value> groups;
    int serial = 0;
    for (int g = 1; g <= shape.groups; ++g) {
        std::vector<Value> items;
        int tables = 0, figures = 0;
        // serial keeps counting across groups, while i restarts at 1 in each group.
        for (int i = 1; i <= shape.itemsPerGroup; ++i, ++serial) {
            std::string id = rid(rng);
            out.rids.push_back(id);
            std::vector<Member> m{{"rid", id}, {"no", design ? number(g, i) : std::to_string(i)}};
            switch (shape.kind) {
            case Kind::Requirements:
                m.push_back({"title", title(rng)});
                m.push_back({"content", lines(rng, 5, 9)});
                m.push_back({"priority", rng.pick(kPriorities)});
                m.push_back({"acceptance", acceptance(rng)});
                m.push_back({"review", rng.pick(kRequirementReviews)});
                m.push_back({"note", rng.pick(kNotes)});
                break;
            case Kind::BasicDesign:
                m.push_back({"item_name", title(rng)});
                m.push_back({"content", lines(rng, 3, 6)});
                m.push_back({"rationale", lines(rng, 1, 3)});
                m.push_back({"review", rng.pick(kDesignReviews)});
                m.push_back({"note", rng.pick(kNotes)});
                break;
            case Kind::DetailDesign:
                m.push_back({"item_name", title(rng)});
                m.push_back({"content", lines(rng, 4, 8, "・")});
                m.push_back({"review", rng.pick(kDesignReviews)});
                m.push_back({"note", rng.pick(kNotes)});
                break;
            case Kind::IssueTracker: {
                const bool done = rng.below(3) == 0;
                m.push_back({"title", sentence(rng)});
                m.push_back({"requester", rng.pick(kPeople)});
                m.push_back({"assignee", rng.pick(kPeople)});
                m.push_back({"due_date", date(rng)});
                m.push_back({"completed_date", done ? date(rng) : std::string()});
                m.push_back({"response", done ? lines(rng, 1, 2) : std::string()});
                // Finished items always get 完了; the others draw from a list that also contains it.
                m.push_back({"result", done ? "完了" : rng.pick(kIssueResults)});
                m.push_back({"additional_question", ""});
                break;
            }
            }
            // Design items with serial 7, 17, 27 and so on each carry one table, numbered within
            // the group.
            if (design && serial % 10 == 7)
                m.push_back({"tables", Value::array({table(rng, number(g, ++tables))})});
            // With figureEvery 100 the figures fall on serials 50, 150 and so on. 20,000 items
            // give 200 figures, as in main's large document.
            if (shape.figureEvery && serial % shape.figureEvery == shape.figureEvery / 2)
                m.push_back({"figures", Value::array({figure(rng, number(g, ++figures))})});
            // Links are drawn after the fields, table and figure, from the same generator.
            if (links) m.push_back({"links", links(rng, static_cast<std::size_t>(serial))});
            items.push_back(Value::object(std::move(m)));
        }
        // Design groups step through domains with every group and through kinds or divisions every
        // ten groups: g = 14 gives kinds[1] and kDomains[3]. Issue-tracker groups are named by
        // their number.
        std::string name = design ? std::string(shape.kind == Kind::Requirements
                                                    ? kKinds[(g - 1) / 10 % 10]
                                                    : kDesignDivisions[(g - 1) / 10 % 10]) +
                                        "（" + kDomains[(g - 1) % 10] + "）"
                                  : std::string("第") + std::to_string(g) + "回定例";
        std::vector<Member> gm{{"major_category", name},
                               {"short_name", ""},
                               {"no_format", design ? "category-seq" : "numeric"}};
        // Only design groups carry category_no; issue-tracker groups use numeric numbering and an
        // empty group_meta.
        if (design) gm.push_back({"category_no", g});
        gm.push_back({"group_meta", design ? obj({{"概要", lines(rng, 2, 3)}}) : Value::emptyObject()});
        gm.push_back({"items", Value::array(std::move(items))});
        groups.push_back(Value::object(std::move(gm)));
    }

    static constexpr const char* kTitles[] = {"受注・在庫統合システム 要件定義書",
                                              "受注・在庫統合システム 基本設計書",
                                              "受注・在庫統合システム 詳細設計書",
                                              "受注・在庫統合システム 課題管理表"};
    // Indexed by Kind, like kTemplateIds.
    const char* docTitle = kTitles[static_cast<int>(shape.kind)];
    // docMeta draws its summary after all groups, so it is the last use of the generator for this
    // document.
    out.document = quild::blankDocument(*templ)
                       .set("report_title", std::string(docTitle) + "（第3版）")
                       .set("doc_meta", docMeta(rng, docTitle, design))
                       .set("groups", Value::array(std::move(groups)));
    return out;
}

// Wraps the four documents under fixed keys, next to fixed schema fields and a project title.
Value project(const Value& req, const Value& basic, const Value& detail, const Value& issues) {
    return obj({{"schema", "orvikquild.project"},
                {"schema_version", "1.0.0"},
                {"project_meta", obj({{"title", "次期基幹システム刷新"}})},
                {"documents", obj({{"requirements", req},
                                   {"basic_design", basic},
                                   {"detail_design", detail},
                                   {"issue_tracker", issues}})}});
}

// The trace project: 20,000 records in each design document; every downstream record has one
// link (even serial numbers) or two (odd ones), 30,000 links per pair. One hub requirement is
// linked by every 80th basic-design record (250), and each of those by three detail-design records
// (750); no other link reaches a hub record, so the hub reaches exactly 1,000 records.
Value traceProject() {
    // kHubRequirement is 10,000, the index of the hub requirement in reqRids.
    constexpr std::size_t kRecords = 20000, kHubEvery = 80, kHubRequirement = kRecords / 2;
    const Shape req{Kind::Requirements, 50, 400, 0}, basic{Kind::BasicDesign, 50, 400, 0},
        detail{Kind::DetailDesign, 50, 400, 0};
    // This has its own seed, so the trace project does not depend on the other outputs.
    Rng rng(20240701);
    const Built requirements = buildDocument(rng, req, {});
    const std::vector<std::string>& reqRids = requirements.rids;

    auto plainRequirement = [&](Rng& r) {
        // Draws one of 19,999 indices and steps over the hub: k = 9,999 stays and k = 10,000
        // becomes 10,001. Every requirement except the hub can come out.
        std::size_t k = r.below(kRecords - 1);
        return reqRids[k >= kHubRequirement ? k + 1 : k];
    };
    // Up to two distinct links: `first`, then (odd serial numbers) one more from `pick`.
    auto twoLinks = [](Rng& r, std::size_t serial, std::string first, auto pick) {
        std::vector<Value> links{Value(first)};
        // Only odd serials get a second link, redrawn until it differs from first. 10,000 records
        // with one link plus 10,000 with two give 30,000.
        if (serial % 2 == 1) {
            std::string second = pick(r);
            while (second == first) second = pick(r);
            links.emplace_back(std::move(second));
        }
        return Value::array(std::move(links));
    };
    const Built basicDoc = buildDocument(rng, basic, [&](Rng& r, std::size_t serial) {
        // Basic serials 0, 80, 160 and so on are even and link only the hub: 20,000 / 80 = 250
        // records.
        if (serial % kHubEvery == 0) return Value::array({Value(reqRids[kHubRequirement])});
        return twoLinks(r, serial, plainRequirement(r), plainRequirement);
    });
    const std::vector<std::string>& basicRids = basicDoc.rids;
    auto plainBasic = [&](Rng& r) {
        // Never returns a hub-linked basic record, so no other detail record reaches the hub
        // through basic design.
        std::size_t k = r.below(kRecords);
        while (k % kHubEvery == 0) k = r.below(kRecords);
        return basicRids[k];
    };
    const Built detailDoc = buildDocument(rng, detail, [&](Rng& r, std::size_t serial) {
        // Serials 0 to 2 of each block of 80 link first to that block's hub-linked basic record:
        // serial 161 gives basicRids[160]. 250 blocks times 3 give 750. plainBasic cannot return
        // first, so the redraw loop in twoLinks ends at once.
        const std::string first =
            serial % kHubEvery < 3 ? basicRids[serial / kHubEvery * kHubEvery] : plainBasic(r);
        return twoLinks(r, serial, first, plainBasic);
    });
    // Five groups of 100, without links.
    const Built issues = buildDocument(rng, {Kind::IssueTracker, 5, 100, 0}, {});
    return project(requirements.document, basicDoc.document, detailDoc.document, issues.document);
}

// A file written before record ids existed: 1,000,000 small records of one field each, which
// loading fills with the template's empty fields and a fresh id. Its peak memory (load_rss) shows
// what every record costs once loaded.
Value bareRecords() {
    std::vector<Value> items;
    // The reserve keeps the million pushes from reallocating.
    items.reserve(1'000'000);
    char name[32];
    for (int i = 0; i < 1'000'000; ++i) {
        // %07d pads to seven digits, giving 項目0000000 to 項目0999999. In UTF-8 that is 14 bytes with
        // the terminator, well inside name.
        std::snprintf(name, sizeof name, "項目%07d", i);
        items.push_back(obj({{"item_name", Value(name)}}));
    }
    const Value group = obj({{"major_category", "G"}, {"items", Value::array(std::move(items))}});
    // The items carry no rid, and the single group has only major_category and items.
    return obj({{"template_id", "work_procedure"}, {"groups", Value::array({group})}});
}

bool writeFile(const std::filesystem::path& path, const Value& value) {
    quild::bench::FileSink sink(path.string());
    // The checks short-circuit: close runs only after an open sink took every byte. On any failure
    // the destructor closes the file. The size is printed in decimal megabytes.
    if (!sink.isOpen() || !quild::json::writeFileForm(value, sink) || !sink.close()) {
        std::fprintf(stderr, "make_corpus: cannot write %s\n", path.string().c_str());
        return false;
    }
    std::printf("%s  %.1f MB\n", path.string().c_str(),
                static_cast<double>(std::filesystem::file_size(path)) / 1e6);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus OUTPUT_DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    // Succeeds without an error when the directory already exists.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "make_corpus: %s: %s\n", dir.string().c_str(), ec.message().c_str());
        return 1;
    }

    {
        // The scoped block destroys the 20,000-item document before the next output is built, so
        // it is not held alongside the rest.
        Rng rng(20240628);
        Built big = buildDocument(rng, {Kind::Requirements, 50, 400, 100}, {});
        if (!writeFile(dir / "requirements.mld", big.document)) return 1;
    }

    if (!writeFile(dir / "bare_records.mld", bareRecords())) return 1;

    // The four-document project shares one generator in sequence. req.rids and basic.rids stay
    // alive in main while the link rules that reference them run.
    Rng rng(19980401);
    Built req = buildDocument(rng, {Kind::Requirements, 20, 100, 0}, {});
    Built basic = buildDocument(rng, {Kind::BasicDesign, 20, 100, 0}, randomLinksTo(req.rids));
    Built detail = buildDocument(rng, {Kind::DetailDesign, 40, 100, 0}, randomLinksTo(basic.rids));
    Built issues = buildDocument(rng, {Kind::IssueTracker, 5, 100, 0}, {});
    if (!writeFile(dir / "project.mlproj", project(req.document, basic.document, detail.document, issues.document)))
        return 1;
    // Returns 0 only when all four files were written.
    return writeFile(dir / "trace_project.mlproj", traceProject()) ? 0 : 1;
}
