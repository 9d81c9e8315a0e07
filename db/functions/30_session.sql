-- Sign-in, the list of online users and the password check.
-- Times here are those of the statement (statement_timestamp), not of the
-- transaction: the middleware may keep a transaction open across statements,
-- and the client measures its clock offset from curtm.

-- Registers a client in q8c_在线用户列表 and reports other clients of the same
-- staff member.
--
-- Rule: another live row of the same member is a second client when it was
-- active within the last p_cul_t days (its heartbeat refreshes it every
-- 3 minutes; the client passes 3.5 minutes) and it comes from another
-- computer, i.e. its computer name or its address differs. Rows of this same
-- computer are never reported: the classroom copy may run beside the normal
-- copy, and a program that was killed leaves its row behind. On the way,
-- rows of this member that have been quiet longer than p_cul_t are closed
-- (datalevel -1), and so is an earlier row of this very process.
--
-- cul_r is the id of the new row; cul_msg is empty or holds one line per
-- other client.
create or replace function checkandloguserlogin(
    p_loginuser text, p_cul_t double precision, p_cul_m text, p_cul_mu text,
    p_cul_ip text, p_cul_pid bigint,
    out cul_r bigint, out cul_msg text)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_userid  bigint := lectern_access.signed_in_user(p_loginuser);
    v_timeout interval := make_interval(secs => coalesce(nullif(p_cul_t, 0), 210.0 / 86400) * 86400);
    v_now     timestamp := statement_timestamp();
    v_machine text := coalesce(p_cul_m, '');
    v_ip      text := coalesce(p_cul_ip, '');
begin
    update "q8c_在线用户列表" u
       set datalevel = -1
     where u."工作人员编号" = v_userid and u.datalevel = 0
       and (u."最后活跃时间" < v_now - v_timeout
            or (coalesce(u."计算机名", '') = v_machine and coalesce(u."ip地址", '') = v_ip
                and u."进程号" = p_cul_pid));

    select coalesce(string_agg(format('计算机：%s，系统用户：%s，地址：%s，最后活动时间：%s',
                                      u."计算机名", u."系统用户", u."ip地址",
                                      to_char(u."最后活跃时间", 'YYYY-MM-DD HH24:MI:SS')),
                               E'\r\n' order by u."最后活跃时间" desc), '')
      into cul_msg
      from "q8c_在线用户列表" u
     where u."工作人员编号" = v_userid and u.datalevel = 0
       and (coalesce(u."计算机名", '') <> v_machine or coalesce(u."ip地址", '') <> v_ip);

    insert into "q8c_在线用户列表" ("工作人员编号", "用户名", "计算机名", "系统用户", "ip地址",
                                     "进程号", "登录时间", "最后活跃时间")
    values (v_userid, p_loginuser, p_cul_m, p_cul_mu, p_cul_ip, p_cul_pid, v_now, v_now)
    returning id into cul_r;
end $$;

create or replace function pkg_lectern_session.broadcast_message()
returns text language sql stable as $$
    select coalesce((select "控制参数" from "系统控制项"
                      where "名称" = 'SystemBroadcastMessage' and "数据级别" = 0), '');
$$;

-- The sign-in block: who the teacher is, the database time, the online-user
-- registration, the latest program version and the broadcast message.
-- The middleware has checked the password before this runs; the account is the
-- session's, and a login name of another account is refused.
create or replace function pkg_lectern_session.sign_in(
    p_loginuser text, p_cul_t double precision, p_cul_m text, p_cul_mu text,
    p_cul_ip text, p_cul_pid bigint,
    out userid bigint, out realname varchar, out orgid bigint, out curtm timestamp,
    out cul_r bigint, out cul_msg text, out au_r varchar, out smsg text)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    userid := lectern_access.signed_in_user(p_loginuser);
    if pkg_jgpt_org.ctuseristeacher(userid) = 0 then
        raise exception using message = 'ORA-20001: 此账号不是教师账号，不能登录本系统';
    end if;
    realname := pkg_celltree.getusername(userid);
    orgid := common.getusersorgid(userid);
    curtm := statement_timestamp();
    select c.cul_r, c.cul_msg into cul_r, cul_msg
      from checkandloguserlogin(p_loginuser, p_cul_t, p_cul_m, p_cul_mu, p_cul_ip, p_cul_pid) c;
    au_r := common.getupdatelatestversion('Q8C');
    smsg := pkg_lectern_session.broadcast_message();
end $$;

-- Heartbeat of a signed-in client: the row is active again (also when a
-- sign-in elsewhere had closed it as quiet), and the broadcast message comes back.
create or replace function pkg_lectern_session.heartbeat(p_rowid bigint)
returns text language plpgsql security definer set search_path = public, pg_temp as $$
begin
    update "q8c_在线用户列表" set "最后活跃时间" = statement_timestamp(), datalevel = 0
     where id = p_rowid and lectern_access.is_session_user("工作人员编号");
    return pkg_lectern_session.broadcast_message();
end $$;

create or replace function pkg_lectern_session.unregister(p_rowid bigint)
returns void language sql security definer set search_path = public, pg_temp as $$
    update "q8c_在线用户列表" set datalevel = -1
     where id = p_rowid and datalevel = 0 and lectern_access.is_session_user("工作人员编号");
$$;

-- Password check for the middleware's logon: the staff id when the password
-- matches the stored bcrypt hash and the account may use the program (a live
-- account of the teaching platform), else null. An unknown name is checked
-- against a hash of the same cost, so that a refusal takes as long either way.
create or replace function pkg_lectern_session.check_password(p_loginuser text, p_password text)
returns bigint language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    v_userid bigint := common.getuseridfromloginstr(p_loginuser);
    v_hash   text;
    v_match  boolean;
begin
    select "密码" into v_hash from "工作人员" where "工作人员编号" = v_userid;
    v_match := crypt(coalesce(p_password, ''), coalesce(v_hash, lectern_access.unknown_account_hash()))
               = v_hash;
    if v_hash is null or p_password is null or not v_match
       or pkg_jgpt_org.ctuseristeacher(v_userid) = 0 then
        return null;
    end if;
    return v_userid;
end $$;
