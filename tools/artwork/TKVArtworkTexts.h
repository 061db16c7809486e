/*
 * Holds the label texts as constant tables that are indexed by position first and by language code
 * second. The tables are filled through one helper, which gives every entry the same set of codes,
 * so a lookup with at() succeeds for each code in the language list. Positions carry meaning: the
 * generator uses a parameter's index directly in the parameter labels, and picks group and HUD
 * labels by fixed numbers, so reordering rows moves texts to other controls. The first HUD row
 * also supplies the stage names that are joined into the names of the orderings.
 */
#pragma once
// The label texts of the artwork in every interface language.
#include <map>
#include <string>
#include <vector>

namespace artwork
{
// Language codes in the order the overlay is written; "en" is embedded.
inline const std::vector<std::string> languageCodes { "en", "ko", "ja",      "pt",      "fr",  "it",
                                                      "es", "ar", "zh-Hans", "zh-Hant", "zxx", "he" };

// One text per language code; "zxx" is drawn as abstract strokes, not text.
using Texts = std::map<std::string, std::string>;

// The arguments are matched by position alone and share one type, so two swapped languages still
// compile. Their order follows the language list except that "zxx" has no argument: it takes the
// English text, whose bytes set the number of strokes, so "Input" becomes five loops and a space
// only a gap. Every pointer must be non-null, because each one is turned into a std::string.
inline Texts texts (const char* en, const char* ko, const char* ja, const char* pt, const char* fr, const char* it,
                    const char* es, const char* ar, const char* hans, const char* hant, const char* he)
{
    return { { "en", en }, { "ko", ko }, { "ja", ja },        { "pt", pt },        { "fr", fr },  { "it", it },
             { "es", es }, { "ar", ar }, { "zh-Hans", hans }, { "zh-Hant", hant }, { "zxx", en }, { "he", he } };
}

// Parameter labels by parameter index.
inline const std::vector<Texts> parameterLabels {
    texts ("Power", "전원", "電源", "Energia", "Marche", "Accensione", "Encendido", "تشغيل", "电源", "電源", "הפעלה"),
    texts ("Input", "입력", "入力", "Entrada", "Entrée", "Ingresso", "Entrada", "الإدخال", "输入", "輸入", "כניסה"),
    texts ("Comp", "압축", "圧縮", "Comp", "Comp", "Comp", "Comp", "ضغط", "压缩", "壓縮", "דחיסה"),
    texts ("Clip", "클립", "クリップ", "Clip", "Écrêt", "Clip", "Recorte", "قص", "削波", "削波", "קטימה"),
    texts ("Tape", "테이프", "テープ", "Fita", "Bande", "Nastro", "Cinta", "شريط", "磁带", "磁帶", "סרט"),
    texts ("Tone", "음색", "音色", "Tom", "Timbre", "Timbro", "Tono", "نغمة", "音色", "音色", "גוון"),
    texts ("Output", "출력", "出力", "Saída", "Sortie", "Uscita", "Salida", "الإخراج", "输出", "輸出", "יציאה"),
    texts ("VU", "VU", "VU", "VU", "VU", "VU", "VU", "VU", "VU", "VU", "VU"),
    texts ("Speed", "속도", "速度", "Veloc.", "Vitesse", "Velocità", "Velocidad", "السرعة", "速度", "速度", "מהירות"),
    texts ("Order", "순서", "順序", "Ordem", "Ordre", "Ordine", "Orden", "الترتيب", "顺序", "順序", "סדר"),
    texts ("Pre", "전단", "前段", "Pré", "Pré", "Pre", "Pre", "قبل", "前级", "前級", "לפני"),
    texts ("Post", "후단", "後段", "Pós", "Post", "Post", "Post", "بعد", "后级", "後級", "אחרי"),
};

// Group labels of the basic view, then those only the advanced view adds.
inline const std::vector<Texts> groupLabels {
    texts ("LEVEL", "레벨", "レベル", "NÍVEL", "NIVEAU", "LIVELLO", "NIVEL", "المستوى", "电平", "電平", "רמה"),
    texts ("STAGES", "스테이지", "ステージ", "ESTÁGIOS", "ÉTAGES", "STADI", "ETAPAS", "المراحل", "级", "級", "שלבים"),
    texts ("COLOUR", "색채", "色彩", "COR", "COULEUR", "COLORE", "COLOR", "اللون", "色彩", "色彩", "צבע"),
    texts ("METER", "미터", "メーター", "MEDIDOR", "MESURE", "MISURA", "MEDIDOR", "المقياس", "表头", "表頭", "מד"),
};
inline const std::vector<Texts> advancedGroupLabels {
    texts ("ADVANCED", "고급", "詳細", "AVANÇADO", "AVANCÉ", "AVANZATE", "AVANZADO", "متقدم", "高级", "進階", "מתקדם"),
    texts ("TRIM", "트림", "トリム", "AJUSTE", "AJUST", "TRIM", "AJUSTE", "تهذيب", "微调", "微調", "כיוונון"),
};

// HUD button labels by row, then column.
inline const std::vector<std::vector<Texts>> hudLabels {
    { texts ("Comp", "압축", "圧縮", "Comp", "Comp", "Comp", "Comp", "ضغط", "压缩", "壓縮", "דחיסה"),
      texts ("Clip", "클립", "クリップ", "Clip", "Écrêt", "Clip", "Recorte", "قص", "削波", "削波", "קטימה"),
      texts ("Tape", "테이프", "テープ", "Fita", "Bande", "Nastro", "Cinta", "شريط", "磁带", "磁帶", "סרט") },
    { texts ("Listen", "듣기", "試聴", "Ouvir", "Écoute", "Ascolto", "Escucha", "استماع", "监听", "監聽", "האזנה"),
      texts ("Output", "출력", "出力", "Saída", "Sortie", "Uscita", "Salida", "الإخراج", "输出", "輸出", "יציאה") },
};
} // namespace artwork
