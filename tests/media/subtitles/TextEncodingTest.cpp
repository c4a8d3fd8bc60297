/*
 * Checks that subtitle bytes of unknown charset come out of toUtf8 as the text they were written
 * from, and that guessCharset names the charset where the bytes settle it. Small literal cases
 * come first. Then whole dialogues are kept here as UTF-8, written into a legacy charset by
 * encode, and read back. The last tests damage UTF-8 or feed malformed bytes, and look for
 * replacement characters and well-formed output. Several dialogues serve more than one case, so
 * changing one can break a test far below it.
 */
#include "media/subtitles/TextEncoding.h"

#include "rtl/Text.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <optional>
#include <random>

namespace tarnview::media {
namespace {

struct EncodingCase {
    const char* name;
    // A std::string and not a C string, since the UTF-16 cases hold zero bytes and have to give
    // their length.
    std::string bytes;
    std::string utf8;
};

// Literals are split where a letter such as C or A follows a hex escape, which would otherwise
// swallow it as another digit. The case beyond the first plane holds the units D83D DE00: 0x10000
// + (0x3D << 10) + 0x200 = U+1F600, four bytes in UTF-8. The cut case is five bytes long: two of
// mark, two for A and half a unit, which becomes one U+FFFD.
const EncodingCase kEncodingCases[] = {
    {"ASCII", "Hello\n", "Hello\n"},
    {"UTF-8", "Caf\xC3\xA9", "Caf\xC3\xA9"},
    {"UTF-8 with a mark",
     "\xEF\xBB\xBF"
     "Caf\xC3\xA9",
     "Caf\xC3\xA9"},
    {"UTF-16 little-endian with a mark",
     std::string("\xFF\xFE"
                 "C\0a\0f\0\xE9\0",
                 10),
     "Caf\xC3\xA9"},
    {"UTF-16 big-endian with a mark", std::string("\xFE\xFF\0C\0a\0f\0\xE9", 10), "Caf\xC3\xA9"},
    {"UTF-16 beyond the first plane", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6),
     "\xF0\x9F\x98\x80"},
    {"UTF-16 cut in the middle of a character",
     std::string("\xFF\xFE"
                 "A\0B",
                 5),
     "A\xEF\xBF\xBD"},
    {"an empty file", "", ""},
    {"UTF-16 with a lone surrogate",
     std::string("\xFF\xFE\x3D\xD8"
                 "A\0",
                 6),
     "\xEF\xBF\xBD"
     "A"},
    {"Windows-1252 accents", "Caf\xE9 cr\xE8me \xE0 c\xF4t\xE9",
     "Caf\xC3\xA9 cr\xC3\xA8me \xC3\xA0 c\xC3\xB4t\xC3\xA9"},
    {"Windows-1252 quotes and euro",
     "\x93quoted\x94 \x80"
     "5",
     "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC"
     "5"},
    {"Windows-1251 Cyrillic", "\xCF\xF0\xE8\xE2\xE5\xF2",
     "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
    {"UTF-8 cut short is not UTF-8", "Caf\xC3", "Caf\xC3\x83"},
    {"an overlong UTF-8 form is not UTF-8", "a\xC0\xAF", "a\xC3\x80\xC2\xAF"},
};

// Bytes that are not valid UTF-8 and show no other sign of it are read as a code page: the C3 that
// ends "Caf" becomes U+00C3, written C3 83. KeepsUtf8WithABadByteAsUtf8 holds the opposite case,
// where valid sequences elsewhere outweigh the damage.
TEST(TextEncodingTest, GivesUtf8WhateverTheFileWasWrittenIn)
{
    for (const EncodingCase& c : kEncodingCases)
        EXPECT_EQ(toUtf8(c.bytes), c.utf8) << c.name;
}

// Dialogue in each language, as a subtitle file would hold it.
constexpr const char* kCzech = R"(1
00:00:01,200 --> 00:00:04,100
Dobrý večer, pane doktore.
Čekali jsme na vás celé odpoledne.

2
00:00:04,500 --> 00:00:07,900
Omlouvám se, vlak měl zpoždění
a na nádraží nebylo žádné taxi.

3
00:00:08,300 --> 00:00:11,600
Posaďte se, prosím. Dáte si čaj,
nebo raději šálek kávy?

4
00:00:12,000 --> 00:00:15,400
Kávu, děkuji. Kde je vaše dcera?
Říkala, že mi chce něco ukázat.
)";

// Written as ISO-8859-2, where ą and ś have other codes than in Windows-1250 (ą is B1 here, B9
// there). Those letters let the guess be exact.
constexpr const char* kPolish = R"(1
00:00:02,000 --> 00:00:05,000
Gdzie byłeś całą noc? Martwiłam się o ciebie.

2
00:00:05,500 --> 00:00:08,200
Przepraszam, samochód się zepsuł
i musiałem iść pieszo przez las.

3
00:00:08,800 --> 00:00:12,000
Mogłeś przynajmniej zadzwonić.
Dzieci pytały, kiedy wrócisz.

4
00:00:12,500 --> 00:00:15,300
Wiem. Obiecuję, że to się więcej nie powtórzy.
)";

// Shared by Windows-1251, ISO-8859-5, KOI8-R and UTF-16, so it keeps to characters they all hold:
// a curly quote would make encode fail for ISO-8859-5. AlwaysGivesWellFormedUtf8 also looks up the
// word "пробка" in it.
constexpr const char* kRussian = R"(1
00:00:01,500 --> 00:00:04,200
Ты опять опоздал. Мы ждали тебя целый час.

2
00:00:04,600 --> 00:00:07,800
Извини, на мосту была огромная пробка,
а телефон разрядился.

3
00:00:08,200 --> 00:00:11,500
Ладно, садись. Ужин уже остыл,
но я могу его разогреть.

4
00:00:12,000 --> 00:00:15,000
Спасибо. А где дети? Уже спят?
)";

// Windows-1253 and ISO-8859-7 give these letters the same codes except for the capital Ά, A2 in
// the first and B6 in the second. The word "Άλλα" is therefore what tells the two cases apart and
// has to stay.
constexpr const char* kGreek = R"(1
00:00:01,000 --> 00:00:03,800
Καλησπέρα. Μπορώ να σας βοηθήσω;

2
00:00:04,200 --> 00:00:07,500
Ψάχνω τον κύριο Παπαδόπουλο.
Μου είπαν ότι μένει σε αυτό το σπίτι.

3
00:00:08,000 --> 00:00:11,300
Έφυγε πριν από δύο μέρες
και δεν είπε πού θα πάει.

4
00:00:11,800 --> 00:00:14,600
Άλλα μου είπε η γειτόνισσα.
Αν γυρίσει, πείτε του ότι τον ψάχνει η αδελφή του.
)";

// With the quotes and the ellipsis only Windows-1254 has.
constexpr const char* kTurkish = R"(1
00:00:01,300 --> 00:00:04,000
Bu saatte nereye gidiyorsun?

2
00:00:04,400 --> 00:00:07,700
Annemi görmeye gidiyorum…
Hastaneden az önce aradılar.

3
00:00:08,100 --> 00:00:11,400
Doktor “hemen gelin” dedi.
Seninle geleyim mi? Yalnız gitmeni istemiyorum.

4
00:00:11,900 --> 00:00:14,800
Gerek yok, kardeşim orada bekliyor.
Yarın sabah döneceğim.
)";

// Plain punctuation only, as ISO-8859-9 has no curly quotes or ellipsis. Without them the bytes
// read the same in Windows-1254, hence SameText in the table.
constexpr const char* kTurkishMarket = R"(1
00:00:01,000 --> 00:00:03,800
Günaydın! Bugün domatesler çok taze.

2
00:00:04,200 --> 00:00:07,400
Bir kilo domates, iki kilo da patates alayım.

3
00:00:07,800 --> 00:00:11,000
Başka bir şey ister misiniz?
Çilekler de bu sabah geldi.

4
00:00:11,400 --> 00:00:14,200
Teşekkürler, bu kadar yeter. Borcum ne kadar?
)";

// Consonants and ASCII only, which Windows-1255 and ISO-8859-8 encode to the same bytes. One guess
// has to serve both cases, so just the Windows one is Exact.
constexpr const char* kHebrew = R"(1
00:00:01,000 --> 00:00:03,500
שלום, מה שלומך היום?

2
00:00:03,900 --> 00:00:07,200
אני בסדר, תודה. חיכיתי לך כל הבוקר.

3
00:00:07,600 --> 00:00:10,900
סליחה שאיחרתי, האוטובוס לא הגיע בזמן.

4
00:00:11,300 --> 00:00:14,500
לא נורא. בוא נלך לשתות קפה ליד הים.
)";

// Both Windows-1256 and ISO-8859-6 have to hold each character here. They place many letters
// differently, ل at E1 and E4 for instance, so both cases can be Exact.
constexpr const char* kArabic = R"(1
00:00:01,000 --> 00:00:03,600
مساء الخير، هل أنت جاهز للسفر؟

2
00:00:04,000 --> 00:00:07,300
نعم، حزمت حقيبتي منذ الصباح.
أين تذاكر القطار؟

3
00:00:07,700 --> 00:00:11,000
وضعتها على الطاولة بجانب المفاتيح.

4
00:00:11,400 --> 00:00:14,200
شكرا لك. سأتصل بك عندما أصل إلى المدينة.
)";

// The ellipsis and curly quotes become 85, 93 and 94, which are control codes in ISO-8859-1. They
// are what marks the text as Windows-1252.
constexpr const char* kSpanish = R"(1
00:00:01,000 --> 00:00:04,000
¿Dónde está mi pasaporte? No lo encuentro…

2
00:00:04,400 --> 00:00:07,500
Lo dejaste en el cajón de la cocina,
junto a las llaves del coche.

3
00:00:08,000 --> 00:00:11,200
Gracias. El taxi llega en diez minutos
y todavía tengo que hacer la maleta.

4
00:00:11,600 --> 00:00:14,800
Tranquilo, mamá dijo: “el avión no sale hasta las once”.
)";

// Its accented letters have the same codes in ISO-8859-1 and Windows-1252, so that case is
// SameText. KeepsUtf8WithABadByteAsUtf8 cuts this text at "üh" and "ßt" and needs nothing but
// ASCII before the first.
constexpr const char* kGerman = R"(1
00:00:01,000 --> 00:00:03,700
Guten Morgen! Hast du gut geschlafen?

2
00:00:04,100 --> 00:00:07,400
Nicht besonders. Die Nachbarn haben
bis drei Uhr früh laute Musik gehört.

3
00:00:07,800 --> 00:00:11,000
Möchtest du Kaffee? Ich habe gerade frischen gekocht.

4
00:00:11,500 --> 00:00:14,300
Ja, gerne. Und danach müssen wir zur Bäckerei,
bevor sie schließt.
)";

// The € and œ set ISO-8859-15 apart: they are A4 and BD there, which ISO-8859-1 reads as ¤ and ½.
constexpr const char* kFrench = R"(1
00:00:01,000 --> 00:00:03,900
Où étais-tu passé ? On t'a cherché partout.

2
00:00:04,300 --> 00:00:07,600
Je suis allé au marché acheter des légumes
et un morceau de fromage pour ce soir.

3
00:00:08,000 --> 00:00:11,200
Tu aurais pu prévenir ta sœur, elle s'inquiétait.

4
00:00:11,600 --> 00:00:14,500
Le bœuf coûtait vingt €, c'était trop cher.
Ça ira pour cette fois.
)";

// Of the single-byte charsets in the table, ISO-8859-3 is the one that holds ĉ, ĝ and ŝ.
constexpr const char* kEsperanto = R"(1
00:00:01,000 --> 00:00:03,800
Ĉu vi jam manĝis? Mi preparis supon.

2
00:00:04,200 --> 00:00:07,500
Dankon, sed mi ne havas tempon.
Mia ŝipo foriras post unu horo.

3
00:00:07,900 --> 00:00:11,000
Kien vi veturos? Al la insulo,
por viziti mian fraton kaj lian edzinon.

4
00:00:11,400 --> 00:00:14,300
Ĝis revido! Ne forgesu skribi al ni ĉiusemajne.
)";

// ISO-8859-13 has these letters too, at other codes: ā is E0 in ISO-8859-4 and E2 there.
constexpr const char* kLatvian = R"(1
00:00:01,000 --> 00:00:03,700
Labvakar! Vai jūs zināt, kur ir stacija?

2
00:00:04,100 --> 00:00:07,300
Jā, ejiet taisni līdz tiltam
un tad pagriezieties pa kreisi.

3
00:00:07,700 --> 00:00:10,800
Paldies. Vai tas ir tālu no šejienes?
Mana soma ir ļoti smaga.

4
00:00:11,200 --> 00:00:14,000
Nē, apmēram desmit minūtes kājām.
Es jūs pavadīšu līdz ielas stūrim.
)";

// The counterpart of the Latvian text: ė is EB in ISO-8859-13 but EC in ISO-8859-4.
constexpr const char* kLithuanian = R"(1
00:00:01,000 --> 00:00:03,800
Labas vakaras. Ar galėčiau pasikalbėti su jūsų vyru?

2
00:00:04,200 --> 00:00:07,400
Jo nėra namuose.
Jis išvažiavo į kaimą pas tėvus.

3
00:00:07,800 --> 00:00:11,000
Kada jis grįš? Turiu jam svarbių žinių.

4
00:00:11,400 --> 00:00:14,200
Manau, kad šeštadienį.
Ar norėtumėte palikti žinutę?
)";

// Uses ș and ț with a comma below, which ISO-8859-16 holds at BA and FE. ISO-8859-2 has the
// cedilla forms at those codes, so a wrong guess gives text that looks right yet compares unequal.
constexpr const char* kRomanian = R"(1
00:00:01,000 --> 00:00:03,800
Bună seara. Aveți o cameră liberă pentru două nopți?

2
00:00:04,200 --> 00:00:07,400
Da, avem una la etajul trei,
cu vedere spre mare.

3
00:00:07,800 --> 00:00:11,000
Cât costă pe noapte? Micul dejun este inclus?

4
00:00:11,400 --> 00:00:14,200
Două sute de lei, iar micul dejun
se servește în fiecare dimineață de la șapte.
)";

// TIS-620 and Windows-874 read these bytes alike, so the table asks for the text and not for the
// name.
constexpr const char* kThai = R"(1
00:00:01,000 --> 00:00:03,600
สวัสดีครับ วันนี้คุณสบายดีไหม

2
00:00:04,000 --> 00:00:07,200
สบายดีค่ะ ขอบคุณ แล้วคุณล่ะคะ

3
00:00:07,600 --> 00:00:10,800
ผมกำลังจะไปตลาด อยากได้อะไรไหมครับ

4
00:00:11,200 --> 00:00:14,000
ช่วยซื้อผลไม้กับขนมปังให้หน่อยนะคะ
)";

// Holds nothing particular to Windows' Shift_JIS, so either name fits the SHIFT_JIS case; EUC-JP
// lays out its bytes differently and is Exact.
constexpr const char* kJapanese = R"(1
00:00:01,000 --> 00:00:03,500
おはようございます。今日は早いですね。

2
00:00:03,900 --> 00:00:07,000
ええ、駅で友達と待ち合わせをしているんです。

3
00:00:07,400 --> 00:00:10,600
そうですか。気をつけて行ってらっしゃい。

4
00:00:11,000 --> 00:00:14,000
ありがとうございます。夕方には帰ります。
)";

// Styled as fansubs are, with an override tag and a circled number that only
// Windows' Shift_JIS has.
constexpr const char* kStyledJapanese = R"(1
00:00:01,000 --> 00:00:03,500
{\an8}次は①番線に電車が参ります。

2
00:00:03,900 --> 00:00:07,000
急いで！この電車を逃したら、
会議に間に合わないよ。

3
00:00:07,400 --> 00:00:10,600
{\i1}大丈夫、まだ五分あるから。{\i0}
切符はもう買ってある？

4
00:00:11,000 --> 00:00:14,000
うん、昨日のうちに買っておいたよ。
)";

constexpr const char* kSimplifiedChinese = R"(1
00:00:01,000 --> 00:00:03,600
你怎么这么晚才回来？我们都很担心你。

2
00:00:04,000 --> 00:00:07,200
对不起，路上堵车了，手机也没电了。

3
00:00:07,600 --> 00:00:10,800
饭菜都凉了，我再给你热一下吧。

4
00:00:11,200 --> 00:00:14,000
谢谢妈妈。明天我一定早点回家。
)";

constexpr const char* kTraditionalChinese = R"(1
00:00:01,000 --> 00:00:03,600
請問這班火車是開往台北的嗎？

2
00:00:04,000 --> 00:00:07,200
是的，不過要在台中換車，大約三個小時。

3
00:00:07,600 --> 00:00:10,800
謝謝你。我第一次來這裡，有點緊張。

4
00:00:11,200 --> 00:00:14,000
別擔心，到了台中我帶你去月台。
)";

// Keeps to syllables EUC-KR has. UHC extends EUC-KR and reads the same bytes alike, so the guess
// may name either.
constexpr const char* kKorean = R"(1
00:00:01,000 --> 00:00:03,600
어디 가세요? 밖에 비가 많이 와요.

2
00:00:04,000 --> 00:00:07,200
친구를 만나러 가요. 우산 좀 빌려 주실래요?

3
00:00:07,600 --> 00:00:10,800
물론이죠. 현관 옆에 있는 파란 우산을 가져가세요.

4
00:00:11,200 --> 00:00:14,000
고마워요. 저녁 먹기 전에 돌아올게요.
)";

// With syllables that Windows' Unified Hangul Code added to EUC-KR's, as
// colloquial spelling uses them.
constexpr const char* kColloquialKorean = R"(1
00:00:01,000 --> 00:00:03,600
자, 다들 힘내자! 으쌰, 으쌰!

2
00:00:04,000 --> 00:00:07,200
이 상자만 옮기면 오늘 일은 끝이에요.

3
00:00:07,600 --> 00:00:10,800
벌써 다 됬어요? 생각보다 빨리 끝났네요.

4
00:00:11,200 --> 00:00:14,000
수고했어요. 저녁은 제가 살게요.
)";

// The UTF-8 text in the charset, strictly: nothing when a character has no
// place in it, so that a case cannot pass on a text the charset never held.
std::optional<std::string> encode(std::string_view utf8, const char* charset)
{
    const iconv_t converter = iconv_open(charset, "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // Room enough for the charsets used here: an ASCII byte grows to two in UTF-16, and a GB18030
    // character takes at most four.
    std::string encoded(utf8.size() * 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* out = encoded.data();
    std::size_t outLeft = encoded.size();
    // iconv returns the number of characters it could not convert reversibly, or -1 on an error.
    // Asking for zero refuses approximations as well as failures.
    const bool converted = iconv(converter, &in, &inLeft, &out, &outLeft) == 0 && inLeft == 0;
    iconv_close(converter);
    if (!converted)
        return std::nullopt;
    // outLeft counts the unused bytes, so the difference is the length written.
    encoded.resize(encoded.size() - outLeft);
    return encoded;
}

enum class Detection {
    Exact,    // the guess names the charset the text was written in
    SameText, // the guess may name a sibling charset that reads these bytes alike
};

struct CharsetCase {
    const char* charset;
    Detection detection;
    const char* text;
    // Put before the encoded text, because iconv writes no mark when the charset's name states the
    // byte order. Empty means the file has none.
    std::string_view byteOrderMark = {};
};

// The last three UTF-16 cases carry no mark, so their byte order has to be found from the text's
// bytes alone.
const CharsetCase kCharsetCases[] = {
    {"WINDOWS-1250", Detection::Exact, kCzech},
    {"WINDOWS-1251", Detection::Exact, kRussian},
    {"WINDOWS-1252", Detection::Exact, kSpanish},
    {"WINDOWS-1253", Detection::Exact, kGreek},
    {"WINDOWS-1254", Detection::Exact, kTurkish},
    {"WINDOWS-1255", Detection::Exact, kHebrew},
    {"WINDOWS-1256", Detection::Exact, kArabic},
    {"ISO-8859-1", Detection::SameText, kGerman},
    {"ISO-8859-2", Detection::Exact, kPolish},
    {"ISO-8859-3", Detection::Exact, kEsperanto},
    {"ISO-8859-4", Detection::Exact, kLatvian},
    {"ISO-8859-5", Detection::Exact, kRussian},
    {"ISO-8859-6", Detection::Exact, kArabic},
    {"ISO-8859-7", Detection::Exact, kGreek},
    {"ISO-8859-8", Detection::SameText, kHebrew},
    {"ISO-8859-9", Detection::SameText, kTurkishMarket},
    {"ISO-8859-11", Detection::SameText, kThai},
    {"ISO-8859-13", Detection::Exact, kLithuanian},
    {"ISO-8859-15", Detection::Exact, kFrench},
    {"ISO-8859-16", Detection::Exact, kRomanian},
    {"KOI8-R", Detection::Exact, kRussian},
    {"SHIFT_JIS", Detection::SameText, kJapanese},
    {"CP932", Detection::Exact, kStyledJapanese},
    {"EUC-JP", Detection::Exact, kJapanese},
    {"GB18030", Detection::Exact, kSimplifiedChinese},
    {"BIG5", Detection::Exact, kTraditionalChinese},
    {"EUC-KR", Detection::SameText, kKorean},
    {"UHC", Detection::Exact, kColloquialKorean},
    {"UTF-16LE", Detection::Exact, kRussian, "\xFF\xFE"},
    {"UTF-16BE", Detection::Exact, kJapanese, "\xFE\xFF"},
    {"UTF-16LE", Detection::Exact, kSimplifiedChinese},
    {"UTF-16BE", Detection::Exact, kGreek},
    {"UTF-16LE", Detection::Exact, kGerman},
};

TEST(TextEncodingTest, ReadsSubtitlesInEveryCharsetBackAsTheirText)
{
    for (const CharsetCase& c : kCharsetCases) {
        const std::string name =
            std::string(c.charset) + (c.byteOrderMark.empty() ? "" : " with a byte-order mark");
        const std::optional<std::string> encoded = encode(c.text, c.charset);
        // A charset that this iconv lacks, or a text that does not fit it, ends the test as a
        // failure and is not skipped.
        ASSERT_TRUE(encoded) << name;
        // Equal bytes would mean a text of plain ASCII, which proves nothing about the charset.
        ASSERT_NE(*encoded, c.text) << name << " is written as UTF-8 is";
        const std::string bytes = std::string(c.byteOrderMark) + *encoded;
        // SameText relaxes the name alone; the decoded text below has to match in both kinds of
        // case.
        if (c.detection == Detection::Exact) {
            EXPECT_EQ(guessCharset(bytes), c.charset) << name;
        }
        EXPECT_EQ(toUtf8(bytes), c.text) << name;
    }
}

// A damaged UTF-8 file stays UTF-8: the damage shows as one U+FFFD, the rest
// of the text as written. The damage comes before the file has shown much
// UTF-8, where statistics alone would take it for a legacy code page.
TEST(TextEncodingTest, KeepsUtf8WithABadByteAsUtf8)
{
    const std::string text = kGerman;
    const std::size_t umlaut = text.find("üh");
    const std::size_t sharpS = text.find("ßt");
    const std::string before = text.substr(0, umlaut);
    const std::string from = text.substr(umlaut);
    const std::string replacement = "\xEF\xBF\xBD";
    // 92 is a continuation byte with no lead, and FF occurs nowhere in UTF-8. The ü is C3 BC: the
    // second case drops both bytes and puts back C3, so the "h" after it must survive the
    // replacement. The last case keeps the C3 of ß (C3 9F) as the file's final byte.
    const struct {
        const char* name;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"a stray Windows-1252 apostrophe", before + "\x92" + from, before + replacement + from},
        {"a letter missing its second byte", before + "\xC3" + text.substr(umlaut + 2),
         before + replacement + text.substr(umlaut + 2)},
        {"a byte-order mark and a stray byte", "\xEF\xBB\xBF" + before + "\xFF" + from,
         before + replacement + from},
        {"a letter cut off by the end of the file", text.substr(0, sharpS + 1),
         text.substr(0, sharpS) + replacement},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(guessCharset(c.bytes), "UTF-8") << c.name;
        EXPECT_EQ(toUtf8(c.bytes), c.utf8) << c.name;
    }
}

// Whatever the bytes, what comes out is well-formed UTF-8, which the parsers
// and libass after it rely on.
TEST(TextEncodingTest, AlwaysGivesWellFormedUtf8)
{
    const std::string text = kRussian;
    const std::size_t middle = text.find("пробка");
    // Puts the bytes between two whole characters, so that they are the only damage in the text.
    const auto inserted = [&](std::string_view bytes) {
        return text.substr(0, middle) + std::string(bytes) + text.substr(middle);
    };
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 generator(21);
    std::string noise(4096, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(generator() & 0xFF);
    // The first three have the shape of UTF-8 but stand for values it may not encode: F4 90 80 80
    // works out to 0x110000, the five-byte form to 0x200000, and ED A0 80 to the surrogate D800.
    // The swapped pair puts the low half DC00 before the high half D83D.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-8 with a character past U+10FFFF", inserted("\xF4\x90\x80\x80")},
        {"UTF-8 with a five-byte form", inserted("\xF8\x88\x80\x80\x80")},
        {"UTF-8 with an encoded surrogate", inserted("\xED\xA0\x80")},
        {"UTF-16 with its surrogates swapped", std::string("\xFF\xFE\x00\xDC\x3D\xD8", 6)},
        {"zero bytes only", std::string(64, '\0')},
        {"noise", noise},
        {"noise behind a UTF-8 mark", "\xEF\xBB\xBF" + noise},
        {"noise behind a UTF-16 mark", "\xFE\xFF" + noise},
    };
    // Noise has no right reading, so the form of the result is checked and not its text.
    for (const auto& c : cases)
        EXPECT_TRUE(IsUtf8(toUtf8(c.bytes))) << c.name;
}

} // namespace
} // namespace tarnview::media
