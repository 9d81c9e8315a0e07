-- Sign-in, the middleware's logon check, the online-user list and the
-- teacher's own record.
--
-- Every bind carries a cast, so each statement prepares with known types
-- whatever the middleware sends. Text after the header lines of a statement,
-- comments included, belongs to the statement.

-- statement: session.sign_in
-- outputs: userid, realname, orgid, curtm, cul_r, cul_msg, au_r, smsg
select userid, realname, orgid, curtm, cul_r, cul_msg, au_r, smsg
  from pkg_lectern_session.sign_in(:loginuser::text, :cul_t::float8, :cul_m::text,
                                   :cul_mu::text, :cul_ip::text, :cul_pid::bigint);

-- statement: session.check_and_log_user_login
-- outputs: cul_r, cul_msg
select cul_r, cul_msg
  from checkandloguserlogin(:loginuser::text, :cul_t::float8, :cul_m::text,
                            :cul_mu::text, :cul_ip::text, :cul_pid::bigint);

-- statement: session.heartbeat
-- outputs: smsg
select pkg_lectern_session.heartbeat(:rowid::bigint) as smsg;

-- statement: session.unregister
select pkg_lectern_session.unregister(:rowid::bigint);

-- statement: middleware.logon
-- The middleware's password check at logon (never run for clients): one row
-- with the account the session is bound to (staff id, organisation, school),
-- or no row for a wrong name or password or an account that may not use the program.
-- The check runs once (materialized): inlined, each use of its result would hash again.
with c as materialized (
    select pkg_lectern_session.check_password(:username::text, :password::text) as userid)
select c.userid, common.getusersorgid(c.userid) as orgid,
       (select u.schoolid from ct_jg_user u
         where u.ctuserid = c.userid and u.datalevel = 0 order by u.id limit 1) as schoolid
  from c
 where c.userid is not null;

-- statement: users.load
-- The stored password is a hash and stays on the server.
select s."工作人员编号" as id, s."用户名" as username, '' as password,
       s."真实姓名" as realname, s."组织机构编号" as orgid, c."企业代码" as companyid,
       o."组织机构编号" as depid, o."名称" as depname
  from "工作人员" s
  left join "组织机构" o on o."组织机构编号" = s."组织机构编号" and o."数据级别" = 0
  left join "业主单位" c on c."业主单位编号" = o."业主单位编号" and c."数据级别" = 0
 where s."工作人员编号" = :userid::bigint and s."数据级别" = 0;

-- statement: users.sheets
select t.* from ct_jg_q8examsheet t
 where t.creator = :userid::bigint and t.datalevel = 0
 order by t.id;

-- statement: users.course_plans
select t.id, t.classid, c.classname, m.name as coursename, s.textbook
  from ct_jg_courseplan t
  join ct_jg_courseset s on s.id = t.coursesetid and s.datalevel = 0
  join ct_jg_courseman m on m.id = s.courseid and m.datalevel = 0
  join ct_jg_class c on c.id = t.classid and c.datalevel = 0
  left join ct_jg_grade g on g.id = c.gradeid
  join ct_jg_user u on u.id = t.teacherid and u.datalevel = 0
 where u.ctuserid = :teacherid::bigint and t.datalevel = 0
 order by g.gradecode, c.classorder, coalesce(m.orderno, m.id);
