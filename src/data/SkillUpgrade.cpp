/*
 * Changes the skill record in place, so steps compound: two cuts of 10 percent take a cd of 10 to
 * 8.1, not 8.
 */
#include "data/SkillUpgrade.h"

#include "data/Util.h"

void SkillUpgrade::Apply(Skill& s, const SkillUp& u) {
    // Each share is taken of the field's value just before its own change.
    s.aoe += Util::GetValueRata(u.aoe, s.aoe);
    s.cd -= Util::GetValueRata(u.cd, s.cd);
    s.ejection += u.ejection;
    s.count += u.count;
    // attack is an integer, so the fraction of the share is lost: 10 percent on 15 gives 16, not
    // 16.5.
    s.attack += Util::GetValueRata(u.attackbuf, s.attack);
    s.staytime += Util::GetValueRata(u.staytime, s.staytime);
    s.decelerateval -= Util::GetValueRata(u.decelerateval, s.decelerateval);
    s.deceleratetime += Util::GetValueRata(u.deceleratetime, s.deceleratetime);
    s.rotatespeed += Util::GetValueRata(u.rotatespeed, s.rotatespeed);
    s.poisontime += u.poisontime;
    s.repel += Util::GetValueRata(u.repel, s.repel);
    s.frozen += Util::GetValueRata(u.frozen, s.frozen);
    s.hurtinterval -= Util::GetValueRata(u.hurtinterval, s.hurtinterval);
    s.lv += 1;
}
