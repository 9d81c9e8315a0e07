-- Demo school for development and tests.
--
--   teacher account:  login "teacher", password "lectern"        (李明华, teaches 数学 in both classes)
--   admin account:    login "admin",   password "lectern-admin"  (系统管理员)
--   second school:    login "teacher2", password "lectern2"      (周文静, its own class and sheet)
--
-- Two classes of 40 students (seats and pods 1-40), the reference data the
-- menus read, and two sheets whose questions cover every question type.
-- Ids are fixed so that tests and notes can name them; the sequences are
-- moved past them at the end. Loading it twice changes nothing.

insert into "业主单位" ("业主单位编号", "企业代码", "名称")
values (1, 'CX001', '晨曦教育集团')
on conflict do nothing;

insert into "组织机构" ("组织机构编号", "名称", "业主单位编号")
values (100, '晨曦实验中学', 1)
on conflict do nothing;

insert into "工作人员" ("工作人员编号", "用户名", "密码", "真实姓名", "组织机构编号")
values (1000, 'admin', crypt('lectern-admin', gen_salt('bf', 10)), '系统管理员', 100),
       (1001, 'teacher', crypt('lectern', gen_salt('bf', 10)), '李明华', 100)
on conflict do nothing;

insert into ct_jg_user (id, ctuserid, name, schoolid, rolename, roletype)
values (1, 1000, '系统管理员', 1, '系统管理员', '100'),
       (2, 1001, '李明华', 1, '教师', '200')
on conflict do nothing;

insert into "系统控制项" ("名称", "控制参数", "说明")
values ('SystemBroadcastMessage', '', '向所有客户端广播的消息，为空时不显示'),
       ('Q8C_LatestVersion', '1.0.0.0', 'Lectern 的最新版本')
on conflict do nothing;

insert into ct_celltree_seqdef (id, name, prefix, seqname, width)
values (1, 'Q8试卷编码', 'SJ', 'seq_q8_sheetcode', 6)
on conflict do nothing;

insert into ct_jg_school (id, schoolname, orgid)
values (1, '晨曦实验中学', 100)
on conflict do nothing;

insert into ct_jg_grade (id, gradename, gradecode, schoolid)
values (1, '七年级', '07', 1), (2, '八年级', '08', 1), (3, '九年级', '09', 1)
on conflict do nothing;

insert into ct_jg_semester (id, termcode, termname, schoolid, begindate, enddate)
values (1, '2024-2025-1', '2024-2025学年第一学期', 1, '2024-09-01', '2025-01-20')
on conflict do nothing;

insert into ct_jg_class (id, schoolid, gradeid, semesterid, classname, classno, classmaste, classorder)
values (1, 1, 1, 1, '七年级(1)班', '0701', '李明华', 1),
       (2, 1, 1, 1, '七年级(2)班', '0702', '张丽', 2)
on conflict do nothing;

-- Students: id 100000 + class * 100 + seat; each has a staff account (for
-- terminal logon, no password) whose login name is the student number.
with surname (s, i) as (
    select * from unnest(array['王','李','张','刘','陈','杨','赵','黄','周','吴']) with ordinality
), given (g, i) as (
    select * from unnest(array['子涵','浩然','欣怡','宇轩','梓萱','俊杰','雨桐','思远','佳怡','明轩',
                               '诗涵','天佑','雅琪','博文','若曦','一鸣','可馨','晨阳','语嫣','嘉懿']) with ordinality
), roster as (
    select c.id as classid, c.classno, seat,
           s.s || g.g as name,
           '2024' || c.classno || lpad(seat::text, 2, '0') as studentno
      from ct_jg_class c
     cross join generate_series(1, 40) as seat
      join surname s on s.i = (seat - 1) % 10 + 1
      join given g on g.i = ((seat - 1) / 10 * 5 + (seat - 1) % 10 + c.id * 2) % 20 + 1
     where c.id in (1, 2)
), accounts as (
    insert into "工作人员" ("工作人员编号", "用户名", "真实姓名", "组织机构编号")
    select 200000 + classid * 100 + seat, studentno, name, 100 from roster
    on conflict do nothing
)
insert into ct_jg_student (id, classid, name, podno, podstatus, seatno, studentno, ctuserid)
select 100000 + classid * 100 + seat, classid, name, seat, '未配对', seat, studentno,
       200000 + classid * 100 + seat
  from roster
on conflict do nothing;

insert into ct_jg_courseman (id, name, orderno)
values (1, '语文', 1), (2, '数学', 2), (3, '英语', 3), (4, '物理', 4)
on conflict do nothing;

insert into ct_jg_courseset (id, courseid, gradeid, textbook)
values (1, 2, 1, '人教版数学七年级上册'), (2, 1, 1, '人教版语文七年级上册')
on conflict do nothing;

insert into ct_jg_courseplan (id, teacherid, classid, coursesetid, semesterid)
values (1, 2, 1, 1, 1), (2, 2, 2, 1, 1)
on conflict do nothing;

insert into ct_jg_gbcode (id, typecode, code, name, orderno)
values (1, 'Q8-SJFL', '01', '随堂练习', 1),
       (2, 'Q8-SJFL', '02', '单元测验', 2),
       (3, 'Q8-SJFL', '03', '期中考试', 3),
       (4, 'Q8-SJFL', '04', '期末考试', 4),
       (5, 'Q8-SJFL', '05', '课后作业', 5),
       (11, 'JG-NJ', '07', '七年级', 7),
       (12, 'JG-NJ', '08', '八年级', 8),
       (13, 'JG-NJ', '09', '九年级', 9)
on conflict do nothing;

-- Classification tree: subjects (KM) at the top, editions (BB) and teaching
-- units (DY) below 数学; grades (NJ) and question types (TX) as flat lists.
-- A question type's relainfo is its type code.
insert into ct_jg_questypeman (id, pid, name, stylecode, orderno, relainfo, sharemode)
values (1, 0, '语文', 'KM', 1, null, 10),
       (2, 0, '数学', 'KM', 2, null, 10),
       (3, 0, '英语', 'KM', 3, null, 10),
       (4, 0, '物理', 'KM', 4, null, 10),
       (11, 0, '七年级', 'NJ', 7, null, 10),
       (12, 0, '八年级', 'NJ', 8, null, 10),
       (13, 0, '九年级', 'NJ', 9, null, 10),
       (21, 2, '人教版', 'BB', 1, null, 10),
       (22, 21, '七年级上册', 'BB', 1, null, 10),
       (23, 21, '七年级下册', 'BB', 2, null, 10),
       (24, 2, '北师大版', 'BB', 2, null, 10),
       (25, 24, '七年级上册', 'BB', 1, null, 10),
       (31, 22, '第一章 有理数', 'DY', 1, null, 10),
       (32, 22, '第二章 整式的加减', 'DY', 2, null, 10),
       (33, 22, '第三章 一元一次方程', 'DY', 3, null, 10),
       (41, 0, '单选题', 'TX', 1, '1', 10),
       (42, 0, '多选题', 'TX', 2, '2', 10),
       (43, 0, '判断题', 'TX', 3, '3', 10),
       (44, 0, '主观题', 'TX', 4, '4', 10),
       (45, 0, '填空题', 'TX', 5, '5', 10),
       (46, 0, '复合单选', 'TX', 6, '6', 10),
       (47, 0, '复合填空', 'TX', 7, '7', 10),
       (48, 0, '复合主观题', 'TX', 8, '8', 10),
       (49, 0, '口语题', 'TX', 9, '9', 10),
       (50, 0, '展示题', 'TX', 10, '10', 10),
       (51, 0, '视频题（新增）', 'TX', 11, '11', 10)
on conflict do nothing;

-- Every subject offers every question type except 口语题, which only 语文
-- and 英语 offer.
insert into ct_jg_questypeinrela (id, mquestypeid, rquestypeid)
select m.id * 100 + r.id, m.id, r.id
  from ct_jg_questypeman m, ct_jg_questypeman r
 where m.stylecode = 'KM' and r.stylecode = 'TX'
   and (r.id <> 49 or m.name in ('语文', '英语'))
on conflict do nothing;

----------------------------------------------------------------------------
-- Sheets

insert into ct_jg_q8examsheet (id, title, sheetcode, typename, coursename, sectionname,
    gradename, schoolname, sharemode, quescount, quesperscreen, quesscore, deftimelimit,
    comments, displaytemplate, orgid, creator, creatorname, createdate)
values (1, '七年级数学 第一章 有理数 随堂练习', 'SJ000001', '随堂练习', '数学', '第一章 有理数',
        '七年级', '晨曦实验中学', 0, 12, 1, 10, 30, '选择题，请选择合适的答案。', 'default.jpg',
        100, 1001, '李明华', '2024-09-10 08:00:00'),
       (2, '七年级数学 第二章 整式的加减 单元测验', 'SJ000002', '单元测验', '数学', '第二章 整式的加减',
        '七年级', '晨曦实验中学', 0, 6, 1, 10, 30, '请认真作答。', 'default.jpg',
        100, 1001, '李明华', '2024-10-08 08:00:00')
on conflict do nothing;

insert into ct_jg_q8examquesgroup (id, examsheetid, gno, groupcaption, quesscore, deftimelimit)
values (1, 1, 1, '一、选择题', 5, 20),
       (2, 1, 2, '二、非选择题', 10, 60),
       (3, 2, 1, '一、基础题', 0, 0)
on conflict do nothing;

-- Sheet 1 holds one question of every type; question 106 is the material of
-- a composite question whose parts are 107 (复合单选), 108 (复合填空) and
-- 109 (复合主观题).
insert into ct_jg_q8examques (id, examsheetid, questiontype, qno, title, content, coursename,
    score, candidatea, candidateb, candidatec, candidated, bak_answer_num, answer,
    answercontent, answerana, timelimit, selected, difficultlevel, orgid, creator, createdate,
    ismain, pid, groupid, groupname)
values
 (101, 1, 1, 1, '下列各数中，是负数的是（　）', '', '数学', 0, '3', '0', '-2', '1/2', 4, 'C',
  '', convert_to('负数是小于0的数，只有-2小于0。', 'GBK'), 0, 0, 1, 100, 1001, '2024-09-10 08:00:00', 0, 0, 1, '一、选择题'),
 (102, 1, 2, 2, '下列各数中，是整数的有（　）', '', '数学', 0, '-3', '0.5', '0', '7', 4, 'ACD',
  '', '', 0, 0, 2, 100, 1001, '2024-09-10 08:00:00', 0, 0, 1, '一、选择题'),
 (103, 1, 3, 3, '0 既不是正数也不是负数。', '', '数学', 0, '正确', '错误', null, null, 2, 'A',
  '', '', 0, 0, 1, 100, 1001, '2024-09-10 08:00:00', 0, 0, 1, '一、选择题'),
 (104, 1, 4, 4, '请举出生活中用正数和负数表示相反意义的量的两个例子。',
  convert_to('<p>请举出生活中用<b>正数</b>和<b>负数</b>表示相反意义的量的两个例子。</p>', 'GBK'),
  '数学', 0, null, null, null, null, 0, '',
  convert_to('例如：零上5℃记作+5℃，零下3℃记作-3℃；收入100元记作+100元，支出50元记作-50元。', 'GBK'),
  '', 0, 0, 2, 100, 1001, '2024-09-10 08:00:00', 0, 0, 2, '二、非选择题'),
 (105, 1, 5, 5, '-5 的相反数是______。', '', '数学', 0, null, null, null, null, 0, '5',
  '', '', 0, 0, 1, 100, 1001, '2024-09-10 08:00:00', 0, 0, 2, '二、非选择题'),
 (106, 1, 6, 6, '阅读材料：某天早晨的气温是-3℃，中午上升了8℃，晚上又下降了6℃。', '', '数学', 0,
  null, null, null, null, 0, '', '', '', 0, 0, 2, 100, 1001, '2024-09-10 08:00:00', 1, 0, 2, '二、非选择题'),
 (107, 1, 6, 1, '中午的气温是（　）', '', '数学', 0, '5℃', '11℃', '-11℃', '-5℃', 4, 'A',
  '', '', 0, 0, 1, 100, 1001, '2024-09-10 08:00:00', 0, 106, 2, '二、非选择题'),
 (108, 1, 7, 2, '晚上的气温是______℃。', '', '数学', 0, null, null, null, null, 0, '-1',
  '', '', 0, 0, 1, 100, 1001, '2024-09-10 08:00:00', 0, 106, 2, '二、非选择题'),
 (109, 1, 8, 3, '这一天中午与晚上的温差是多少？请写出算式。', '', '数学', 0, null, null, null, null, 0,
  '5-(-1)=6℃', '', '', 0, 0, 2, 100, 1001, '2024-09-10 08:00:00', 0, 106, 2, '二、非选择题'),
 (110, 1, 9, 7, '请朗读：负数的引入使数的范围扩大到了有理数。', '', '数学', 0, null, null, null, null, 0, '',
  '', '', 60, 0, 1, 100, 1001, '2024-09-10 08:00:00', 0, 0, 0, null),
 (111, 1, 10, 8, '请在纸上画出数轴，标出 -2、0、3 三个点，拍照上传。', '', '数学', 0, null, null, null, null, 0, '',
  '', '', 120, 0, 2, 100, 1001, '2024-09-10 08:00:00', 0, 0, 0, null),
 (112, 1, 11, 9, '观看视频《生活中的负数》，说说视频中出现了哪些负数。', '', '数学', 0, null, null, null, null, 0, '',
  '', '', 180, 0, 2, 100, 1001, '2024-09-10 08:00:00', 0, 0, 0, null),
 (113, 1, 1, 10, '数轴上表示 -3 的点在原点的（　）', '', '数学', 5, '左边', '右边', '原点上', '无法确定', 4, 'A',
  '', '', 15, 0, 1, 100, 1001, '2024-09-10 08:00:00', 0, 0, 0, null),
 -- Sheet 2: the common types in one group.
 (201, 2, 1, 1, '单项式 -3x²y 的系数是（　）', '', '数学', 0, '3', '-3', '2', '-2', 4, 'B',
  '', '', 0, 0, 1, 100, 1001, '2024-10-08 08:00:00', 0, 0, 3, '一、基础题'),
 (202, 2, 2, 2, '下列各组中，是同类项的有（　）', '', '数学', 0, '2a 与 3a', 'ab 与 a²b', '-x² 与 5x²', '7 与 -1', 4, 'ACD',
  '', '', 0, 0, 2, 100, 1001, '2024-10-08 08:00:00', 0, 0, 3, '一、基础题'),
 (203, 2, 3, 3, '多项式 x²-2x+1 的次数是 2。', '', '数学', 0, '正确', '错误', null, null, 2, 'A',
  '', '', 0, 0, 1, 100, 1001, '2024-10-08 08:00:00', 0, 0, 3, '一、基础题'),
 (204, 2, 5, 4, '化简：3a + 2a = ______。', '', '数学', 0, null, null, null, null, 0, '5a',
  '', '', 0, 0, 1, 100, 1001, '2024-10-08 08:00:00', 0, 0, 3, '一、基础题'),
 (205, 2, 4, 5, '先化简，再求值：2(x+1) - (x-3)，其中 x = 2。', '', '数学', 0, null, null, null, null, 0, '',
  convert_to('原式 = 2x+2-x+3 = x+5，当 x=2 时，原式 = 7。', 'GBK'), '', 120, 0, 3,
  100, 1001, '2024-10-08 08:00:00', 0, 0, 3, '一、基础题'),
 (206, 2, 9, 6, '请朗读：同类项的系数相加，字母和字母的指数不变。', '', '数学', 0, null, null, null, null, 0, '',
  '', '', 60, 0, 1, 100, 1001, '2024-10-08 08:00:00', 0, 0, 3, '一、基础题')
on conflict do nothing;

insert into ct_jg_q8examques_att (ct_jg_q8examques_attid, wfinstid, filename, filesize, fileblob, creator)
values (1, 111, '数轴示例.txt', octet_length(convert_to('数轴：←—(-2)—(0)—(3)—→', 'GBK')),
        convert_to('数轴：←—(-2)—(0)—(3)—→', 'GBK'), 1001)
on conflict do nothing;

-- Question library: two questions filed under 第一章 有理数.
insert into ct_jg_quesman (id, orderno, title, content, bak_answer1, bak_answer2, bak_answer3,
    bak_answer4, true_answer, answercontent, answerana, diflevel, creator, createdate,
    questiontype, pid, ismain, updatestatus, bak_answer_num, sharemode)
values (1, 1, '-(-3) 等于（　）', '', '-3', '3', '1/3', '-1/3', 'B', '', '', 1, 1001,
        '2024-09-01 08:00:00', 1, 0, 0, 0, 4, 10),
       (2, 2, '绝对值等于 4 的数是______。', '', null, null, null, null, '±4', '', '', 2, 1001,
        '2024-09-01 08:00:00', 5, 0, 0, 0, 0, 10)
on conflict do nothing;

insert into ct_jg_quesandtypes (id, quesid, questypeid)
values (1, 1, 31), (2, 2, 31)
on conflict do nothing;

-- A teaching resource whose courseware file has not been uploaded yet.
insert into ct_jg_q8teachres (id, title, coursename, gradename, schoolname, comments, orgid, creator)
values (1, '有理数 课件', '数学', '七年级', '晨曦实验中学', '第一章 有理数 的课堂课件', 100, 1001)
on conflict do nothing;

insert into ct_jg_q8teachres_att (ct_jg_q8teachres_attid, wfinstid, filename, filetype, filesize, creator)
values (1, 1, '有理数 课件', 'PPT', 0, 1001)
on conflict do nothing;

----------------------------------------------------------------------------
-- A second school of another owner unit, with its own teacher, class, sheet
-- and a finished activity whose answers include a photo: what the first
-- school's teacher must not see or change.

insert into "业主单位" ("业主单位编号", "企业代码", "名称")
values (2, 'HS002', '湖山教育集团')
on conflict do nothing;

insert into "组织机构" ("组织机构编号", "名称", "业主单位编号")
values (200, '湖山第二中学', 2)
on conflict do nothing;

insert into "工作人员" ("工作人员编号", "用户名", "密码", "真实姓名", "组织机构编号")
values (2001, 'teacher2', crypt('lectern2', gen_salt('bf', 10)), '周文静', 200),
       (200301, '2024080101', null, '钱思雨', 200),
       (200302, '2024080102', null, '孙宇航', 200)
on conflict do nothing;

insert into ct_jg_user (id, ctuserid, name, schoolid, rolename, roletype)
values (3, 2001, '周文静', 2, '教师', '200')
on conflict do nothing;

insert into ct_jg_school (id, schoolname, orgid)
values (2, '湖山第二中学', 200)
on conflict do nothing;

insert into ct_jg_grade (id, gradename, gradecode, schoolid)
values (4, '八年级', '08', 2)
on conflict do nothing;

insert into ct_jg_semester (id, termcode, termname, schoolid, begindate, enddate)
values (2, '2024-2025-1', '2024-2025学年第一学期', 2, '2024-09-01', '2025-01-20')
on conflict do nothing;

insert into ct_jg_class (id, schoolid, gradeid, semesterid, classname, classno, classmaste, classorder,
    podchannelno, podaddress, podaddrid)
values (3, 2, 4, 2, '八年级(1)班', '0801', '周文静', 1, 5, 'A1B2C3', '2:A1B2C3')
on conflict do nothing;

insert into ct_jg_student (id, classid, name, podno, podstatus, seatno, studentno, ctuserid)
values (100301, 3, '钱思雨', 1, '未配对', 1, '2024080101', 200301),
       (100302, 3, '孙宇航', 2, '未配对', 2, '2024080102', 200302)
on conflict do nothing;

insert into ct_jg_courseplan (id, teacherid, classid, coursesetid, semesterid)
values (3, 3, 3, 1, 2)
on conflict do nothing;

insert into ct_jg_q8examsheet (id, title, sheetcode, typename, coursename, sectionname,
    gradename, schoolname, sharemode, quescount, quesperscreen, quesscore, deftimelimit,
    comments, displaytemplate, orgid, creator, creatorname, createdate)
values (3, '八年级数学 勾股定理 随堂练习', 'SJ000003', '随堂练习', '数学', '勾股定理',
        '八年级', '湖山第二中学', 0, 2, 1, 10, 30, '', 'default.jpg',
        200, 2001, '周文静', '2024-11-04 08:00:00')
on conflict do nothing;

insert into ct_jg_q8examques (id, examsheetid, questiontype, qno, title, content, coursename,
    score, candidatea, candidateb, candidatec, candidated, bak_answer_num, answer,
    answercontent, answerana, timelimit, selected, difficultlevel, orgid, creator, createdate,
    ismain, pid, groupid, groupname)
values
 (301, 3, 1, 1, '直角三角形两直角边为 3 和 4，斜边是（　）', '', '数学', 10, '5', '6', '7', '12', 4, 'A',
  '', '', 0, 0, 1, 200, 2001, '2024-11-04 08:00:00', 0, 0, 0, null),
 (302, 3, 8, 2, '画出一个直角三角形，拍照上传。', '', '数学', 10, null, null, null, null, 0, '',
  '', '', 120, 0, 1, 200, 2001, '2024-11-04 08:00:00', 0, 0, 0, null)
on conflict do nothing;

insert into ct_jg_q8examtest (id, sheetid, classid, caption, typename, memo, currentquestion,
    orgid, creator, createdate, examstatus)
values (1, 3, 3, '勾股定理 随堂练习', '随堂测试', '{5E0C6A7B-2D1F-4E8A-9B3C-000000000001}', 2,
        200, 2001, '2024-11-05 09:00:00', 1)
on conflict do nothing;

insert into ct_jg_q8examansw (id, questionid, studentid, activetestid, answer, firstanstime,
    lastanstime, anscount, isright, score, orgid, creator, createdate, answercontent)
values (1, 301, 100301, 1, 'A', '2024-11-05 09:01:00', '2024-11-05 09:01:00', 1, 1, 10, 200, 2001,
        '2024-11-05 09:01:00', null),
       (2, 302, 100301, 1, '', '2024-11-05 09:03:00', '2024-11-05 09:03:00', 1, 0, 0, 200, 2001,
        '2024-11-05 09:03:00', convert_to('照片：直角三角形', 'UTF8'))
on conflict do nothing;

----------------------------------------------------------------------------
-- Sequences continue after the fixed ids.

do $$
begin
    perform setval('"seq_业主单位"', (select max("业主单位编号") from "业主单位"));
    perform setval('"seq_组织机构"', (select max("组织机构编号") from "组织机构"));
    perform setval('"seq_工作人员"', (select max("工作人员编号") from "工作人员"));
    perform setval('seq_ct_jg_user', (select max(id) from ct_jg_user));
    perform setval('seq_ct_celltree_seqdef', (select max(id) from ct_celltree_seqdef));
    perform setval('seq_ct_jg_school', (select max(id) from ct_jg_school));
    perform setval('seq_ct_jg_grade', (select max(id) from ct_jg_grade));
    perform setval('seq_ct_jg_semester', (select max(id) from ct_jg_semester));
    perform setval('seq_ct_jg_class', (select max(id) from ct_jg_class));
    perform setval('seq_ct_jg_student', (select max(id) from ct_jg_student));
    perform setval('seq_ct_jg_courseman', (select max(id) from ct_jg_courseman));
    perform setval('seq_ct_jg_courseset', (select max(id) from ct_jg_courseset));
    perform setval('seq_ct_jg_courseplan', (select max(id) from ct_jg_courseplan));
    perform setval('seq_ct_jg_gbcode', (select max(id) from ct_jg_gbcode));
    perform setval('seq_ct_jg_questypeman', (select max(id) from ct_jg_questypeman));
    perform setval('seq_ct_jg_questypeinrela', (select max(id) from ct_jg_questypeinrela));
    perform setval('seq_ct_jg_quesandtypes', (select max(id) from ct_jg_quesandtypes));
    perform setval('seq_ct_jg_q8examsheet', (select max(id) from ct_jg_q8examsheet));
    perform setval('seq_ct_jg_q8examquesgroup', (select max(id) from ct_jg_q8examquesgroup));
    perform setval('seq_ct_jg_q8examques', (select max(id) from ct_jg_q8examques));
    perform setval('seq_ct_jg_q8examques_att', (select max(ct_jg_q8examques_attid) from ct_jg_q8examques_att));
    perform setval('seq_ct_jg_quesman', (select max(id) from ct_jg_quesman));
    perform setval('seq_ct_jg_q8teachres', (select max(id) from ct_jg_q8teachres));
    perform setval('seq_ct_jg_q8teachres_att', (select max(ct_jg_q8teachres_attid) from ct_jg_q8teachres_att));
    perform setval('seq_ct_jg_q8examtest', (select max(id) from ct_jg_q8examtest));
    perform setval('seq_ct_jg_q8examansw', (select max(id) from ct_jg_q8examansw));
    -- The demo sheets hold codes SJ000001 to SJ000003.
    perform setval('seq_q8_sheetcode', greatest(3, (select last_value from seq_q8_sheetcode)));
end $$;
